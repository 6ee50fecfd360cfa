"""The window's accessibility tree as a screen reader reads it, through AT-SPI
(pyatspi): windows and controls by role and name, their states, values,
relations and actions, and the events the window sends.

Import it only once the desktop's session bus is in the environment.
"""

import pyatspi
from gi.repository import GLib

from desktop import check, wait_for

APP_NAME = "selkin-update-demo"
MAIN_TITLE = "Orvane Selkin Update"
HELP_TITLE = "Selkin Update Help"


def pump():
    """Hands the events that have arrived to their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def children(node):
    found = []
    try:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                found.append(child)
    except GLib.GError:
        pass  # it went while being read
    return found


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def role(node):
    try:
        return node.getRoleName()
    except GLib.GError:
        return None


def name(node):
    try:
        return node.name
    except GLib.GError:
        return None


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except GLib.GError:
        return False


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if name(app) == APP_NAME:
            return app
    return None


def top_windows(app=None):
    app = app or application()
    return children(app) if app is not None else []


def window(title, roles=None):
    """The shown top-level window of the application titled title (and of
    one of roles, when given)."""
    for node in top_windows():
        if (name(node) == title and (roles is None or role(node) in roles) and
                has_state(node, pyatspi.STATE_SHOWING)):
            return node
    return None


def wait_window(title, what=None, roles=None):
    return wait_for(lambda: window(title, roles), what or "the window '%s'" % title, pump=pump)


def wait_gone(title, what=None):
    wait_for(lambda: window(title) is None, what or "the window '%s' to go" % title, pump=pump)


def find(node, role_name, node_name=None):
    """The first descendant of node with that role (and name, when given)."""
    for child in descendants(node):
        if role(child) == role_name and (node_name is None or name(child) == node_name):
            return child
    return None


def find_all(node, role_name):
    return [child for child in descendants(node) if role(child) == role_name]


def control(node, role_name, node_name=None):
    found = find(node, role_name, node_name)
    check(found is not None, "no %s%s in '%s'" % (
        role_name, "" if node_name is None else " named '%s'" % node_name, name(node)))
    return found


def focused(node):
    """The descendant of node that has the keyboard focus, if any."""
    for child in descendants(node):
        if has_state(child, pyatspi.STATE_FOCUSED):
            return child
    return None


def press(node):
    """Does the node's first action (Press, for a button), as a screen reader's
    user does from the keyboard: no key and no mouse involved."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(names, "'%s' offers no action" % name(node))
    check(action.doAction(0), "'%s' refused its action %s" % (name(node), names[0]))


def centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def labelled_by(node):
    """The names of what the node's labelled-by relation points at."""
    labels = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for index in range(relation.getNTargets()):
                labels.append(name(relation.getTarget(index)))
    return labels


def value(node):
    return node.queryValue().currentValue


def texts_in(node):
    """Every label's and text's words in node, in tree order."""
    found = []
    for child in descendants(node):
        if role(child) in ("label", "text", "static"):
            found.append(name(child) or "")
    return found


class EventLog:
    """Records events of the given types from the window: (type, the source's
    role, its name when it was read), and the sources themselves."""

    def __init__(self, *types):
        self.events = []
        self.nodes = []
        self.types = types
        for event_type in types:
            pyatspi.Registry.registerEventListener(self._on_event, event_type)

    def _on_event(self, event):
        try:
            self.events.append((event.type, role(event.source), name(event.source)))
            self.nodes.append(event.source)
        except Exception:  # the source went before it could be read
            self.events.append((event.type, None, None))

    def sources(self, role_name):
        """The sources of the events so far that have that role."""
        return [node for node in self.nodes if role(node) == role_name]

    def close(self):
        for event_type in self.types:
            pyatspi.Registry.deregisterEventListener(self._on_event, event_type)


