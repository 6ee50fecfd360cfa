#!/usr/bin/python3
"""The help window of the real window, used as a user uses it, under a window
manager: F1 and the Help button open it with the focus in it while the main
window waits modally; it answers keys (a link followed from the keyboard) and
the mouse (Back clicked); Esc, its Close button and its title bar's close
button close it, and the focus goes back to the main window. Keys and clicks
come from xdotool, as from a user; the accessibility tree only tells what
the windows show.

Usage: help_window_test.py SELKIN-UPDATE-DEMO
"""

import sys

import desktop as desk


def test(desktop):
    desktop.start_window()
    import tree  # once the session bus is known

    main = tree.wait_window(tree.MAIN_TITLE, "the main window", roles=("dialog",))
    desk.wait_for(lambda: desktop.windows_titled(tree.MAIN_TITLE), "the main window on the display")
    [main_x] = desktop.windows_titled(tree.MAIN_TITLE)
    desk.wait_for(lambda: desktop.active_window() == main_x, "the main window to take the focus")

    def help_opens(how):
        help_window = tree.wait_window(tree.HELP_TITLE, "the help window after %s" % how)
        desk.wait_for(lambda: desktop.windows_titled(tree.HELP_TITLE),
                      "the help window on the display after %s" % how)
        [help_x] = desktop.windows_titled(tree.HELP_TITLE)
        desk.wait_for(lambda: desktop.active_window() == help_x,
                      "the help window to take the focus after %s" % how)
        desk.wait_for(lambda: tree.has_state(help_window, tree.pyatspi.STATE_ACTIVE),
                      "the help window to be the active window after %s" % how, pump=tree.pump)
        return help_window, help_x

    def help_closes(how):
        # Gone, not merely hidden or minimised.
        desk.wait_for(lambda: not desktop.windows_titled(tree.HELP_TITLE, shown_only=False),
                      "the help window to close by %s" % how)
        desk.wait_for(lambda: desktop.active_window() == main_x,
                      "the focus back on the main window after %s" % how)
        desk.wait_for(lambda: tree.focused(main) is not None,
                      "a control of the main window to have the focus after %s" % how,
                      pump=tree.pump)

    # F1 in the main window: the keyboard follows a link, the mouse goes back.
    desktop.key("F1")
    help_window, _ = help_opens("F1")
    back = tree.control(help_window, "push button", "Back")
    check_state = tree.pyatspi.STATE_SENSITIVE
    desk.check(not tree.has_state(back, check_state), "Back is usable at the start page")
    desktop.key("Tab")
    desktop.key("Return")
    desk.wait_for(lambda: tree.has_state(back, check_state),
                  "a link followed from the keyboard (Back usable)", pump=tree.pump)
    desktop.click(*tree.centre(back))
    desk.wait_for(lambda: not tree.has_state(back, check_state),
                  "Back clicked with the mouse (at the start page again)", pump=tree.pump)
    desktop.key("Escape")
    help_closes("Esc")

    # The Help button, clicked; then the help window's Close button.
    desktop.click(*tree.centre(tree.control(main, "push button", "Help")))
    help_window, _ = help_opens("a click on Help")
    desktop.click(*tree.centre(tree.control(help_window, "push button", "Close")))
    help_closes("its Close button")

    # F1 again; then the close button of the title bar the window manager draws.
    desktop.key("F1")
    help_window, help_x = help_opens("F1 once more")
    extents = desk.wait_for(lambda: desktop.frame_extents(help_x), "the help window's frame")
    x, y, width, _ = desktop.client_geometry(help_x)
    _, right, top, _ = extents
    # The button is the last of the title bar (openbox's layout "NLIMC"),
    # about as wide as the title bar is high.
    desktop.click(x + width + right - top // 2 - 1, y - top // 2)
    help_closes("its title bar's close button")

    # Exit, from the keyboard: the program ends as it should.
    desktop.key("alt+e")
    status = desktop.demo_process.wait(timeout=desk.UI_DEADLINE)
    desk.check(status == 0, "the window ended with status %d" % status)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(desk.run(test, sys.argv[1]))
