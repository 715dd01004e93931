"""What a screen reader finds in the real window: the tree under the program's frame on the
accessibility bus, walked from the desktop as an assistive program walks it, and where the
focus goes after a failed login. The program runs as a user starts it, without WebDriver, and
is driven with the keyboard."""

import shutil
import tempfile
import unittest

import pyatspi
from gi.repository import GLib

from ostrel_driver import OstrelSession, wait_for
from test_auth import LocalService, app_dir_for

# Deep enough for the page inside the window; it bounds the walk on a broken tree.
MAX_DEPTH = 40


def descendants(accessible, depth=0):
    """`accessible` and everything below it, depth first. A part of the tree that goes away
    while it is walked (the page's process replaced during a load) is left out; the callers
    look again."""
    yield accessible
    if depth >= MAX_DEPTH:
        return
    try:
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except GLib.Error:
        return
    for child in children:
        if child is not None:
            yield from descendants(child, depth + 1)


def find(root, role, name=None):
    for accessible in descendants(root):
        try:
            if accessible.getRole() == role and (name is None or accessible.name == name):
                return accessible
        except GLib.Error:
            continue
    return None


def focused(root):
    """The innermost focused element: its containers are focused with it."""
    root.clear_cache()  # states and descriptions as they are now
    innermost = None
    for accessible in descendants(root):
        try:
            if accessible.getState().contains(pyatspi.STATE_FOCUSED):
                innermost = accessible
        except GLib.Error:
            continue
    return innermost


def text_of(accessible):
    try:
        return accessible.queryText().getText(0, -1)
    except NotImplementedError:
        return accessible.name


def description(accessible):
    """What a screen reader reads as the element's description: its own, else the texts of the
    elements it is described by (aria-describedby arrives as that relation)."""
    texts = [accessible.description] if accessible.description else []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_DESCRIBED_BY:
            texts += [text_of(relation.getTarget(i)) for i in range(relation.getNTargets())]
    return " ".join(texts)


class AccessibleTreeTest(unittest.TestCase):
    def setUp(self):
        self.service = LocalService()
        self.addCleanup(self.service.close)
        root = tempfile.mkdtemp(prefix="ostrel-a11y-")
        self.addCleanup(shutil.rmtree, root, True)
        self.app = OstrelSession(app_dir=app_dir_for(self.service.auth_server, root),
                                 automation=False)
        # The toolkit publishes the window on the accessibility bus only without this.
        self.app.env.pop("NO_AT_BRIDGE", None)
        self.app.start()
        self.addCleanup(self.app.close)
        try:
            self.window = self.app.main_window()
        except AssertionError:
            with open(self.app.output, errors="replace") as output:
                raise AssertionError("no window; the program printed:\n" + output.read()[-3000:])
        self.frame = wait_for(self.program_frame, 30, "the program's frame on the desktop")
        # The page's tree arrives after the frame's: read the frame afresh until it is there.
        self.login = wait_for(
            lambda: self.frame.clear_cache() or find(self.frame, pyatspi.ROLE_ENTRY, "Логин"),
            30, "the login entry in the frame")

    def program_frame(self):
        desktop = pyatspi.Registry.getDesktop(0)
        # Without a main loop of ours, the cached list of applications is not kept up to date.
        desktop.clear_cache()
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                ours = application is not None and application.get_process_id() == self.app.pid
            except GLib.Error:
                continue  # a program of another test, gone from the bus meanwhile
            if ours:
                return find(application, pyatspi.ROLE_FRAME, "Ostrel")
        return None

    def press(self, accessible, *keys):
        """Focuses `accessible` as a screen reader does and presses keys on it."""
        accessible.queryComponent().grabFocus()
        wait_for(lambda: accessible.clear_cache() or
                 accessible.getState().contains(pyatspi.STATE_FOCUSED), 10,
                 "the focus on %s %r" % (accessible.getRoleName(), accessible.name))
        self.app.xdotool("windowfocus", "--sync", str(self.window))
        if keys:
            self.app.xdotool("key", "--delay", "30", *keys)

    def type_into(self, accessible, text):
        """Types into a field; a password field tells only how many characters it holds."""
        self.press(accessible)
        self.app.xdotool("type", "--delay", "30", text)

        def typed():
            accessible.clear_cache()
            return accessible.queryText().characterCount == len(text)
        wait_for(typed, 10, "%d characters in %r" % (len(text), accessible.name))

    def test_the_login_form_tabs_start_button_and_menu_have_roles_and_names(self):
        wanted = [
            (pyatspi.ROLE_ENTRY, "Логин"),
            (pyatspi.ROLE_PASSWORD_TEXT, "Пароль"),
            (pyatspi.ROLE_PUSH_BUTTON, "Войти"),
            (pyatspi.ROLE_PAGE_TAB, "Авторизация"),
            (pyatspi.ROLE_PAGE_TAB, "Файлы"),
            (pyatspi.ROLE_PUSH_BUTTON, "Начать загрузку"),
            (pyatspi.ROLE_TOGGLE_BUTTON, "Меню"),  # the window's own menu, in the header bar
        ]
        for role, name in wanted:
            with self.subTest(name):
                found = find(self.frame, role, name)
                self.assertIsNotNone(found, "%s %r" % (pyatspi.Role(role), name))
                print("found: %s %r" % (found.getRoleName(), found.name))
        tabs = find(self.frame, pyatspi.ROLE_PAGE_TAB_LIST)
        self.assertIsNotNone(tabs)
        self.assertEqual([tab.name for tab in descendants(tabs)
                          if tab.getRole() == pyatspi.ROLE_PAGE_TAB],
                         ["Авторизация", "Файлы", "История"])

    REFUSAL = "Ошибка авторизации: Неверный логин или пароль."

    def fail_to_log_in(self):
        """The demo login with a wrong password, typed and sent with the keyboard."""
        password = find(self.frame, pyatspi.ROLE_PASSWORD_TEXT, "Пароль")
        self.type_into(self.login, "demo")
        self.type_into(password, "wrong")
        self.press(find(self.frame, pyatspi.ROLE_PUSH_BUTTON, "Войти"), "Return")
        self.app.wait_for_journal(self.REFUSAL)

    def test_a_failed_login_by_keyboard_leaves_the_refusal_in_the_status(self):
        self.fail_to_log_in()

        def status_text():
            self.frame.clear_cache()
            status = find(self.frame, pyatspi.ROLE_STATUS_BAR)
            return status is not None and text_of(status)
        self.assertEqual(wait_for(status_text, 10, "the status text"), self.REFUSAL)

    # The page moves the focus with SetStatusKind('error'), which the program calls after a
    # failure's status.
    def test_a_failed_login_moves_the_focus_to_the_login_entry_with_the_status(self):
        self.fail_to_log_in()

        def login_focused_with_status():
            now = focused(self.frame)
            # A filled entry's name may end with what it holds.
            return now is not None and now.getRole() == pyatspi.ROLE_ENTRY and \
                now.name.startswith("Логин") and self.REFUSAL in description(now)
        try:
            wait_for(login_focused_with_status, 10, "the focus on the login entry")
        finally:
            now = focused(self.frame)
            if now is not None:
                print("focused: %s %r, description %r" % (now.getRoleName(), now.name,
                                                          description(now)))


if __name__ == "__main__":
    unittest.main()
