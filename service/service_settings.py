"""The service's settings: defaults, the checks applied to every change, and the reading of
the client's installation file (for the service credential)."""

import configparser
import copy
import secrets

# Every setting with its default. A config file and control requests may change any of them
# except those in START_ONLY. A value of None means "not set" where the default is None.
DEFAULTS = {
    # Accounts of the authorization, and what the reply names for each.
    "accounts": [{"login": "demo", "password": "demo", "uid": "1001", "aid": "5001"}],
    "service_credential": None,  # None: serviceCredential of the installation file
    "reply_host": "127.0.0.1",  # host of the FTP and HTTP elements
    "error_text": "Неверный логин или пароль.",
    # The upload targets the reply names.
    "ftp_login": "upload",
    "ftp_password": None,  # None: a fresh random password for each start
    "passive_ports": None,  # [first, last], or None for ports chosen by the system
    "http_path": "/upload",
    "http_login": "upload",
    "http_password": None,  # None: a fresh random password for each start
    # Misbehaviour of the authorization.
    "refuse_login": False,  # an ERROR element whatever the account
    "error_attributes": False,  # <ERROR code="1">, not <ERROR>
    "status": 200,
    "reason": None,  # None: the standard reason phrase of the status
    "content_type": "text/xml",  # None: no Content-Type header
    "charset": None,  # declared in the Content-Type and used for the body
    "declared_charset": None,  # declared in the Content-Type, the body left as it is
    "body": None,  # replaces the whole reply body
    "lower_case_markers": False,
    "omit_http": False,
    "ftp_without_port": False,
    "single_quotes": False,
    "escape_values": False,  # values written with XML entities ("&" as "&amp;")
    "empty_body": False,
    "drop_connection": False,  # close the connection without an answer
    "delay": 0,  # seconds before the answer
    "oversized_body": False,  # pad the reply beyond 16 MiB
    # Misbehaviour of the uploads.
    "upload_replies": [],  # replies for the next HTTP uploads, one each, then "OK"
    "upload_delay": 0,  # seconds before each HTTP upload is answered
    "ftp_refuse": {},  # command -> glob patterns of arguments refused until changed
    "ftp_refuse_next": {},  # command -> how many of the next such commands are refused
}

START_ONLY = {"ftp_login", "ftp_password", "passive_ports", "http_login", "http_password"}
FTP_REFUSABLE = {"STOR", "MKD", "CWD", "RNFR", "RNTO", "DELE"}
UPLOAD_REPLY_KEYS = {"status": int, "reason": str, "content_type": str, "body": str,
                     "drop_connection": bool, "delay": (int, float)}
NULLABLE = {"service_credential", "ftp_password", "passive_ports", "http_password", "reason",
            "content_type", "charset", "declared_charset", "body"}


class SettingsError(ValueError):
    pass


def _check_account(account):
    if not isinstance(account, dict) or not {"login", "password", "uid", "aid"} <= set(account):
        raise SettingsError("an account needs login, password, uid and aid")
    if not all(isinstance(account[k], str) for k in ("login", "password", "uid", "aid")):
        raise SettingsError("account values are texts")


def _check_upload_reply(reply):
    if not isinstance(reply, dict):
        raise SettingsError("an upload reply is an object")
    for key, value in reply.items():
        kind = UPLOAD_REPLY_KEYS.get(key)
        if kind is None:
            raise SettingsError(f"unknown upload reply key {key!r}")
        if value is not None and not isinstance(value, kind):
            raise SettingsError(f"upload reply key {key!r} has the wrong type")


def _check_ftp_rules(name, rules, kind):
    if not isinstance(rules, dict):
        raise SettingsError(f"{name} is an object of FTP commands")
    for command, value in rules.items():
        if command not in FTP_REFUSABLE:
            raise SettingsError(f"{name}: {command!r} is not one of {sorted(FTP_REFUSABLE)}")
        if kind == "patterns" and not (isinstance(value, list)
                                       and all(isinstance(p, str) for p in value)):
            raise SettingsError(f"{name}.{command} is a list of glob patterns")
        if kind == "count" and not isinstance(value, int):
            raise SettingsError(f"{name}.{command} is a count")


def check_change(changes, at_start):
    """Raises SettingsError unless every key is known, may change now and has a fitting type."""
    if not isinstance(changes, dict):
        raise SettingsError("settings are a JSON object")
    for key, value in changes.items():
        if key not in DEFAULTS:
            raise SettingsError(f"unknown setting {key!r}")
        if key in START_ONLY and not at_start:
            raise SettingsError(f"{key!r} can only be set in the config file")
        default = DEFAULTS[key]
        if value is None and key in NULLABLE:
            continue
        if key == "accounts":
            if not isinstance(value, list):
                raise SettingsError("accounts is a list")
            for account in value:
                _check_account(account)
        elif key == "upload_replies":
            if not isinstance(value, list):
                raise SettingsError("upload_replies is a list")
            for reply in value:
                _check_upload_reply(reply)
        elif key == "ftp_refuse":
            _check_ftp_rules(key, value, "patterns")
        elif key == "ftp_refuse_next":
            _check_ftp_rules(key, value, "count")
        elif key == "passive_ports":
            if not (isinstance(value, list) and len(value) == 2
                    and all(isinstance(p, int) for p in value) and value[0] <= value[1]):
                raise SettingsError("passive_ports is [first, last]")
        elif key in ("delay", "upload_delay"):
            if not isinstance(value, (int, float)) or isinstance(value, bool) or value < 0:
                raise SettingsError(f"{key} is a number of seconds")
        elif isinstance(default, bool) or isinstance(default, int):
            if type(value) is not type(default):
                raise SettingsError(f"{key} is a {type(default).__name__}")
        elif not isinstance(value, str):
            raise SettingsError(f"{key} is a text")


def read_service_credential(installation_file):
    """serviceCredential of the [installation] group, or None when the file lacks it."""
    parser = configparser.ConfigParser(interpolation=None, comment_prefixes=("#", ";"))
    parser.optionxform = str
    if not parser.read(installation_file, encoding="utf-8"):
        return None
    return parser.get("installation", "serviceCredential", fallback=None)


def initial_settings(config, installation_file):
    """The defaults, changed by the config file, with the start-time values filled in."""
    check_change(config, at_start=True)
    settings = copy.deepcopy(DEFAULTS)
    settings.update(copy.deepcopy(config))
    if settings["service_credential"] is None:
        settings["service_credential"] = read_service_credential(installation_file)
    if settings["service_credential"] is None:
        raise SettingsError(f"no serviceCredential in {installation_file}")
    for key in ("ftp_password", "http_password"):
        if settings[key] is None:
            settings[key] = secrets.token_urlsafe(12)
    return settings
