#!/usr/bin/python3
"""The real window as a screen reader meets it, through AT-SPI: the name,
role and states of every control and what labels each list and the bar; the
help window and the about box; then a whole update on the simulated radio
driven by accessibility actions alone (Update, the confirmation's OK, the
outcome boxes), with the progress bar's value and name and the percentage
followed as they are told; the log item from the keyboard, which hands the
log folder with the update's log in it to (a stand-in for) xdg-open; then
Exit.

Usage: window_test.py SELKIN-UPDATE-DEMO VERSION
"""

import os
import re
import sys

import desktop as desk
from desktop import check, wait_for

# The window's words, as the user reads them.
CONFIRM = ("To rewrite Firmware:\n\n"
           "1. Remove the power supply cable from the Selkin.\n"
           "2. Remove the top cover of the Selkin.\n"
           "3. Turn the switch (S201) ON.\n"
           "4. Connect the RS-232C cable to the Selkin.\n"
           "5. Reconnect the power supply cable to the Selkin.\n\n"
           "When you are ready, click OK to start writing the firmware.")
COMPLETED = "Completed!  The firmware has been updated."
NORMAL_MODE = ("To return the Selkin to normal mode: \n\n"
               "1. Remove the power supply cable from the Selkin.\n"
               "2. Remove the RS-232C cable from the Selkin.\n"
               "3. Turn the switch (S201) OFF.\n"
               "4. Reattach the top cover of the Selkin.\n"
               "5. Reconnect the power supply cable to the Selkin.\n"
               "6. Execute the FULL RESET of the Selkin.")
PHASES = ["Preparing to transfer the firmware...", "Transferring the firmware...",
          "Verifying the firmware..."]
RATES = ["Auto", "115200", "57600", "38400", "19200", "9600", "4800", "2400"]
ABOUT_TITLE = "Selkin Update Version information"
ABOUT_ITEM = "Selkin Update Version information(A)..."  # its mnemonic's "&" dropped
LOG_ITEM = "Show Update Logs..."

# A whole update at the line's own pace takes about a minute; a loaded
# machine may take several.
UPDATE_DEADLINE = 480


def test(desktop, version):
    desktop.start_window()
    import tree
    import pyatspi

    sensitive = pyatspi.STATE_SENSITIVE
    names = tree.EventLog("object:property-change:accessible-name",
                          "object:property-change:accessible-value")
    main = tree.wait_window(tree.MAIN_TITLE, "the main window", roles=("dialog",))

    # -- every control, in the order a screen reader meets them ---------------
    def controls():
        return [(tree.role(node), tree.name(node)) for node in tree.children(main)]

    expected_idle = [("push button", "Update"), ("push button", "Cancel"),
                     ("push button", "Help"), ("push button", "Exit"),
                     ("label", "Com Port:"), ("combo box", "COM1"),
                     ("label", "Baud Rate:"), ("combo box", "Auto"),
                     ("label", ""), ("progress bar", ""), ("label", "")]
    wait_for(lambda: controls() == expected_idle,
             "the main window's controls %s (they are %s)" % (expected_idle, controls()),
             pump=tree.pump)
    kids = tree.children(main)
    update, cancel, help_button, exit_button = kids[0:4]
    port_list, rate_list, phase_text, bar, percent_text = kids[5], kids[7], kids[8], kids[9], kids[10]
    # The lists are named by their labels, the bar by the phase text before it.
    check(tree.labelled_by(port_list) == ["Com Port:"],
          "the port list is labelled by %s" % tree.labelled_by(port_list))
    check(tree.labelled_by(rate_list) == ["Baud Rate:"],
          "the rate list is labelled by %s" % tree.labelled_by(rate_list))
    check(len(tree.labelled_by(bar)) == 1, "the progress bar is labelled by its phase text")
    entries = [tree.name(item) for item in tree.find_all(rate_list, "list item")]
    check(entries == RATES, "the rate list offers %s" % entries)
    check([tree.name(item) for item in tree.find_all(port_list, "list item")] == ["COM1"],
          "the port list offers COM1 alone")
    # Idle: Update is the default button and has the focus; Cancel cannot be used.
    wait_for(lambda: tree.has_state(update, pyatspi.STATE_FOCUSED),
             "the focus on Update", pump=tree.pump)
    check(tree.has_state(update, pyatspi.STATE_IS_DEFAULT), "Update is not the default button")
    check(not tree.has_state(cancel, sensitive), "Cancel is usable while Idle")
    check(tree.value(bar) == 0, "the bar is at %s while Idle" % tree.value(bar))
    keys = {tree.name(node): node.queryAction().getKeyBinding(0)
            for node in (update, help_button, exit_button)}
    check(keys == {"Update": "Alt+U", "Help": "Alt+H", "Exit": "Alt+E"},
          "the buttons' keys are %s" % keys)

    # -- the help window, opened and closed by actions ------------------------
    tree.press(help_button)
    help_window = tree.wait_window(tree.HELP_TITLE, "the help window", roles=("frame",))
    for button in ("Back", "Contents", "Close"):
        tree.control(help_window, "push button", button)
    tree.press(tree.control(help_window, "push button", "Close"))
    tree.wait_gone(tree.HELP_TITLE)

    # -- the about box, from the window menu (the menu key) -------------------
    # A menu that pops up is no child of a window: it tells that it shows.
    shown = tree.EventLog("object:state-changed:showing")
    desktop.key("Menu")
    menu = wait_for(lambda: next((tree.children(source) for source in shown.sources("popup menu")
                                  if tree.children(source)), None),
                    "the window menu's items", pump=tree.pump)
    items = [tree.name(item) for item in menu]
    check(items[-2:] == [ABOUT_ITEM, LOG_ITEM], "the window menu ends with %s" % items[-2:])
    # Chosen from the keyboard: the menu's action would run the about box's
    # modal loop before it answered.
    desktop.key("Up")
    desktop.key("Up")
    wait_for(lambda: tree.has_state(menu[-2], pyatspi.STATE_FOCUSED),
             "the about item selected", pump=tree.pump)
    desktop.key("Return")
    about = tree.wait_window(ABOUT_TITLE, "the about box", roles=("dialog",))
    about_texts = [text for text in tree.texts_in(about) if text]
    check(about_texts[:1] == ["Orvane Selkin Update Version " + version] and
          len(about_texts) == 2 and about_texts[1].startswith("Made by the Selkin Update developers."),
          "the about box says %s" % about_texts)
    tree.press(tree.control(about, "push button", "OK"))
    tree.wait_gone(ABOUT_TITLE)
    shown.close()
    wait_for(lambda: tree.focused(main) is not None,
             "the focus back on a control of the window after the about box", pump=tree.pump)

    # -- a whole update, by actions alone ------------------------------------
    def box_saying(text):
        for node in tree.top_windows():
            if (tree.role(node) == "alert" and tree.name(node) == tree.MAIN_TITLE and
                    text in tree.texts_in(node)):
                return node
        return None

    def answer(text, button, deadline=desk.UI_DEADLINE):
        box = wait_for(lambda: box_saying(text), "the box saying %r" % text, deadline=deadline,
                       pump=tree.pump)
        tree.press(tree.control(box, "push button", button))
        wait_for(lambda: box_saying(text) is None, "the box saying %r to close" % text,
                 pump=tree.pump)

    tree.press(update)
    answer(CONFIRM, "OK")
    wait_for(lambda: tree.has_state(cancel, sensitive) and not tree.has_state(update, sensitive),
             "the window Updating", pump=tree.pump)
    wait_for(lambda: tree.has_state(cancel, pyatspi.STATE_FOCUSED), "the focus on Cancel",
             pump=tree.pump)

    # Each phase in turn: the bar named by it, its value the percentage the
    # text shows once that has been told.
    for phase in PHASES:
        wait_for(lambda: tree.name(bar) == phase, "the progress bar named %r" % phase,
                 deadline=UPDATE_DEADLINE, pump=tree.pump)
        check(tree.name(phase_text) == phase, "the phase text reads %r" % tree.name(phase_text))
        wait_for(lambda: percent_agrees(tree.name(percent_text), tree.value(bar)),
                 "the percentage told to agree with the bar during %r" % phase,
                 deadline=UPDATE_DEADLINE, pump=tree.pump)

    answer(COMPLETED, "OK", deadline=UPDATE_DEADLINE)
    answer(NORMAL_MODE, "OK")
    wait_for(lambda: tree.has_state(update, sensitive) and tree.has_state(update,
                                                                          pyatspi.STATE_FOCUSED),
             "the window Idle with the focus on Update", pump=tree.pump)
    check(tree.value(bar) == 0 and tree.name(bar) == "" and tree.name(percent_text) == "",
          "the display is not cleared once Idle")

    # What was told on the way: the bar named by each phase in turn, and the
    # percentage and the bar's value many times.
    names.close()
    bar_names = [name for kind, role, name in names.events
                 if kind.endswith("accessible-name") and role == "progress bar" and name]
    check(dedupe(bar_names) == PHASES, "the bar was named %s" % dedupe(bar_names))
    told_percent = [name for kind, role, name in names.events
                    if kind.endswith("accessible-name") and role == "label" and
                    re.fullmatch(r"\d+%", name or "")]
    values = [1 for kind, role, _ in names.events
              if kind.endswith("accessible-value") and role == "progress bar"]
    check(len(told_percent) >= len(PHASES), "the percentage was told %d times" % len(told_percent))
    check(len(values) >= len(told_percent), "the bar told of %d values" % len(values))

    # -- the update's log, from the window menu's last item -------------------
    shown = tree.EventLog("object:state-changed:showing")
    desktop.key("Menu")
    menu = wait_for(lambda: next((tree.children(source) for source in shown.sources("popup menu")
                                  if tree.children(source)), None),
                    "the window menu's items", pump=tree.pump)
    check(tree.name(menu[-1]) == LOG_ITEM and tree.has_state(menu[-1], sensitive),
          "the log item is there to be chosen")
    desktop.key("Up")
    wait_for(lambda: tree.has_state(menu[-1], pyatspi.STATE_FOCUSED),
             "the log item selected", pump=tree.pump)
    desktop.key("Return")
    folder = desktop.log_folder()
    wait_for(lambda: desktop.folders_opened() == [folder],
             "the log folder handed to xdg-open (it was given %s)" % desktop.folders_opened())
    shown.close()
    # Written off the window's thread once the update had ended.
    log = wait_for(lambda: next(iter(os.listdir(folder)), None), "the update's log in %s" % folder)
    check(len(os.listdir(folder)) == 1, "the log folder holds one log: %s" % os.listdir(folder))
    with open(os.path.join(folder, log)) as opened:
        text = opened.read()
    check("Outcome:        succeeded" in text, "the log tells of the update: %s" % text)
    wait_for(lambda: tree.focused(main) is not None,
             "the focus back on a control of the window after the log item", pump=tree.pump)

    tree.press(exit_button)
    status = desktop.demo_process.wait(timeout=desk.UI_DEADLINE)
    check(status == 0, "the window ended with status %d" % status)
    print("ok: the bar named by %d phases, the percentage told %d times (%s ... %s), "
          "%d values of the bar" % (len(dedupe(bar_names)), len(told_percent), told_percent[0],
                                    told_percent[-1], len(values)))


def percent_agrees(told, value):
    return told is not None and told == "%d%%" % int(value)


def dedupe(seen):
    """seen without repeats in a row."""
    return [item for i, item in enumerate(seen) if i == 0 or seen[i - 1] != item]


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    demo, version = sys.argv[1:]
    sys.exit(desk.run(lambda desktop: test(desktop, version), demo))
