// The local service that the other integration tests stand on: its FTP server in both modes,
// its multipart parser and its switches, driven with plain libcurl.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_service.h"
#include "sandbox.h"

namespace ostrel::test {
namespace {

// Owns an easy handle and the lists given to it. libcurl does not copy a list set as an option, so
// the lists have to live until the transfer is over. Unused slots stay null, which
// curl_slist_free_all accepts.
struct Curl {
  CURL* handle = curl_easy_init();
  curl_slist* lists[3] = {};
  ~Curl() {
    for (curl_slist* list : lists)
      curl_slist_free_all(list);
    curl_easy_cleanup(handle);
  }
};

// The write callback of libcurl, which may run several times for one body, so it appends.
// Returning a number other than size * count would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Stores `local` as DIR/name.tmp and renames it to DIR/name.xml, DIR made first.
CURLcode FtpStore(const LocalService& service, bool passive, const std::string& dir,
                  const std::string& local, const std::string& name) {
  Curl curl;
  const std::string url =
      "ftp://127.0.0.1:" + std::to_string(service.ftpPort()) + "/" + dir + "/" + name + ".tmp";
  // The MKD runs before the transfer. It has no leading asterisk, so a refusal ends the whole call
  // with CURLE_QUOTE_ERROR and nothing is stored.
  curl.lists[0] = curl_slist_append(nullptr, ("MKD " + dir).c_str());
  // These two run after the upload, when libcurl has already changed into DIR, so the names carry
  // no directory. RNFR has to come directly before RNTO.
  curl.lists[1] = curl_slist_append(nullptr, ("RNFR " + name + ".tmp").c_str());
  curl.lists[1] = curl_slist_append(curl.lists[1], ("RNTO " + name + ".xml").c_str());
  FILE* file = fopen(local.c_str(), "rb");
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_USERNAME, service.ftpLogin().c_str());
  curl_easy_setopt(curl.handle, CURLOPT_PASSWORD, service.ftpPassword().c_str());
  curl_easy_setopt(curl.handle, CURLOPT_QUOTE, curl.lists[0]);
  curl_easy_setopt(curl.handle, CURLOPT_POSTQUOTE, curl.lists[1]);
  curl_easy_setopt(curl.handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_READDATA, file);
  curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, 30L);
  // Passive mode is the default of libcurl. The "-" turns on active mode, with the local address
  // picked by libcurl.
  if (!passive)
    curl_easy_setopt(curl.handle, CURLOPT_FTPPORT, "-");
  const CURLcode result = curl_easy_perform(curl.handle);
  fclose(file);
  return result;
}

// Puts a space after the command even when the argument is empty, so a bare EPSV becomes "EPSV ",
// the form the test below looks for.
std::vector<std::string> CommandsOf(const LocalService& service, const std::string& session) {
  std::vector<std::string> lines;
  for (const FtpCommand& c : service.FtpCommands()) {
    if (c.session == session)
      lines.push_back(c.command + " " + c.argument);
  }
  return lines;
}

TEST(LocalServiceTest, FtpStoresAndRenamesInPassiveAndActiveMode) {
  LocalService service;
  Sandbox files;
  // The content is 300004 bytes and ends in a zero byte, 0xFF and a line break, so a text
  // conversion or a cut at the zero would show. The explicit length 4 keeps the zero byte in the
  // string.
  files.WriteFile("image.bin", std::string(300000, '\x5a') + std::string("\0\xff\r\n", 4));
  struct Row {
    bool passive;
    const char* dataCommand;
  } rows[] = {{true, "EPSV "}, {false, "EPRT "}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dataCommand);
    const std::string dir = row.passive ? "passive" : "active";
    ASSERT_EQ(FtpStore(service, row.passive, dir, files.Path("image.bin"), "B"), CURLE_OK);
    EXPECT_EQ(service.ReadFtpFile(dir + "/B.xml"), files.ReadFile("image.bin"));

    // The last command logged belongs to the store that has just ended, so its session picks out
    // that connection and leaves out the previous row's commands.
    const std::string session = service.FtpCommands().back().session;
    const std::vector<std::string> commands = CommandsOf(service, session);
    ASSERT_GE(commands.size(), 8u);
    EXPECT_EQ(commands[0], "USER " + service.ftpLogin());
    EXPECT_EQ(commands[1], "PASS ****");
    std::string all;
    for (const auto& c : commands)
      all += c + "\n";
    EXPECT_NE(all.find("MKD " + dir + "\n"), std::string::npos) << all;
    EXPECT_NE(all.find(row.dataCommand), std::string::npos) << all;
    // The three commands are searched for as one text, so another command between them would fail
    // the check as much as a wrong order.
    EXPECT_NE(all.find("STOR B.tmp\nRNFR B.tmp\nRNTO B.xml\n"), std::string::npos) << all;
    EXPECT_EQ(all.find(service.ftpPassword()), std::string::npos) << "password in the log";
  }
  // A second run into the same directory is refused at its MKD.
  EXPECT_EQ(FtpStore(service, true, "passive", files.Path("image.bin"), "C"), CURLE_QUOTE_ERROR);
}

TEST(LocalServiceTest, FtpRefusalsAndRestart) {
  LocalService service;
  Sandbox files;
  files.WriteFile("a", "abc");
  // STOR is refused once, whatever its argument; RNTO is refused whenever its argument matches
  // X.*. So d1 fails at the upload, d2 passes with the same name, and d3 fails at its rename to
  // X.xml.
  service.Configure(R"({"ftp_refuse_next": {"STOR": 1}, "ftp_refuse": {"RNTO": ["X.*"]}})");
  EXPECT_EQ(FtpStore(service, true, "d1", files.Path("a"), "B"), CURLE_UPLOAD_FAILED);
  EXPECT_EQ(FtpStore(service, true, "d2", files.Path("a"), "B"), CURLE_OK);
  EXPECT_EQ(FtpStore(service, true, "d3", files.Path("a"), "X"), CURLE_QUOTE_ERROR);

  const pid_t first = service.ftpPid();
  service.StopFtp();
  // Nothing reaches the server here, so d4 is not made and the store after the restart can use the
  // same name without being refused at its MKD.
  EXPECT_EQ(FtpStore(service, true, "d4", files.Path("a"), "B"), CURLE_COULDNT_CONNECT);
  service.StartFtp();
  EXPECT_NE(service.ftpPid(), first);
  EXPECT_EQ(FtpStore(service, false, "d4", files.Path("a"), "B"), CURLE_OK);
  EXPECT_EQ(service.ReadFtpFile("d4/B.xml"), "abc");
}

struct PostResult {
  CURLcode code;
  long status;
  std::string contentType, body;
};

// Sends an image file and a short descriptor as two multipart parts. A failed transfer is reported
// in code, with status left at 0 if no reply came.
PostResult Post(const LocalService& service, const std::string& authorization,
                const std::string& imagePath) {
  Curl curl;
  curl_mime* mime = curl_mime_init(curl.handle);
  curl_mimepart* image = curl_mime_addpart(mime);
  curl_mime_name(image, "IMAGE");
  curl_mime_filedata(image, imagePath.c_str());
  // Set after curl_mime_filedata, which would otherwise put the local file's base name here. The
  // quotes in the name test how it is escaped in the part's header.
  curl_mime_filename(image, "/tmp/\xd4\xee\xf2\xee \"1\".jpg");  // "Фото" in windows-1251
  curl_mime_type(image, "image/jpeg");
  curl_mimepart* descriptor = curl_mime_addpart(mime);
  curl_mime_name(descriptor, "DESCRIPTOR");
  curl_mime_data(descriptor, "<xml/>", CURL_ZERO_TERMINATED);
  curl_mime_filename(descriptor, "/tmp/pic1.tmp");
  curl_mime_type(descriptor, "text/xml");
  curl.lists[0] = curl_slist_append(nullptr, ("Authorization: " + authorization).c_str());
  // A header with no value removes the one libcurl would add, so a large body is sent without
  // first waiting for a 100 Continue.
  curl.lists[0] = curl_slist_append(curl.lists[0], "Expect:");
  const std::string url = service.UploadUrl();
  PostResult result{};
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_MIMEPOST, mime);
  curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, curl.lists[0]);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, 30L);
  result.code = curl_easy_perform(curl.handle);
  curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &result.status);
  // Stays null when the reply has no Content-Type. Otherwise the text belongs to the handle, so it
  // is copied before the handle is cleaned up.
  const char* type = nullptr;
  curl_easy_getinfo(curl.handle, CURLINFO_CONTENT_TYPE, &type);
  if (type)
    result.contentType = type;
  curl_mime_free(mime);
  return result;
}

TEST(LocalServiceTest, HttpUploadKeepsPartsAsReceived) {
  LocalService service;
  Sandbox files;
  std::string image;
  // 7 and 256 have no common factor, so the low byte of i * 7 goes through all 256 values, line
  // breaks and zero included. The largest product, 20999993, fits an int.
  for (int i = 0; i < 3000000; ++i)
    image += static_cast<char>(i * 7);
  files.WriteFile("image.jpg", image);

  PostResult ok = Post(service, service.httpAuthorization(), files.Path("image.jpg"));
  EXPECT_EQ(ok.code, CURLE_OK);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.contentType, "text/plain");
  EXPECT_EQ(ok.body, "OK");

  // A refused request is still recorded, which is why two uploads are expected below, the second
  // with the outcome "unauthorized".
  PostResult stranger = Post(service, "Basic Zm9vOmJhcg==", files.Path("image.jpg"));
  EXPECT_EQ(stranger.status, 401);

  const std::vector<HttpUpload> uploads = service.HttpUploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].outcome, "complete");
  EXPECT_EQ(uploads[1].outcome, "unauthorized");
  ASSERT_EQ(uploads[0].parts.size(), 2u);
  const UploadPart& first = uploads[0].parts[0];
  EXPECT_EQ(first.name, "IMAGE");
  // The bytes above 0x7F arrive unchanged, while each quote arrives as %22.
  EXPECT_EQ(first.filename, "/tmp/\xd4\xee\xf2\xee %221%22.jpg");
  EXPECT_EQ(first.type, "image/jpeg");
  EXPECT_EQ(first.body, image);
  EXPECT_NE(first.headers.find("Content-Disposition: form-data; name=\"IMAGE\""),
            std::string::npos);
  const UploadPart& second = uploads[0].parts[1];
  EXPECT_EQ(second.name, "DESCRIPTOR");
  EXPECT_EQ(second.filename, "/tmp/pic1.tmp");
  EXPECT_EQ(second.type, "text/xml");
  EXPECT_EQ(second.body, "<xml/>");
}

TEST(LocalServiceTest, HttpUploadRepliesComeInTurn) {
  LocalService service;
  Sandbox files;
  files.WriteFile("a.jpg", "jpeg");
  // Each request takes the next reply, and a field left out has its default: status 200,
  // text/plain and the body OK. A null content_type sends no such header, read here as an empty
  // string. The fifth request finds the list used up and gets the defaults throughout.
  service.Configure(R"({"upload_replies": [
      {"status": 500, "body": "line 1\r\nline 2"},
      {"body": "ok"},
      {"content_type": null},
      {"content_type": "application/json", "body": "OK"}]})");
  struct Row {
    long status;
    const char* contentType;
    const char* body;
  } rows[] = {{500, "text/plain", "line 1\r\nline 2"},
              {200, "text/plain", "ok"},
              {200, "", "OK"},
              {200, "application/json", "OK"},
              {200, "text/plain", "OK"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    PostResult result = Post(service, service.httpAuthorization(), files.Path("a.jpg"));
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.contentType, row.contentType);
    EXPECT_EQ(result.body, row.body);
  }
  EXPECT_THROW(service.Configure(R"({"no_such_switch": true})"), std::runtime_error);
}

}  // namespace
}  // namespace ostrel::test
