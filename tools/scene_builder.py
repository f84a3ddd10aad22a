# Small builders for scene data (entities, components, UI rectangles, button bindings) shared by the
# scene generators in this folder.
import os

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def ent(name, comps=None, children=None, **kw):
    e = {"name": name}
    e.update(kw)
    if comps:
        e["components"] = comps
    if children:
        e["children"] = children
    return e


def comp(t, **fields):
    c = {"type": t}
    if fields:
        c["fields"] = fields
    return c


def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return comp("UiRect", anchorMin=list(amin), anchorMax=list(amax), anchoredPosition=list(pos),
                sizeDelta=list(size), pivot=list(pivot))


def bind(target, component, op, arg=None):
    b = {"target": target, "component": component, "operation": op}
    if arg is not None:
        b["argument"] = arg
    return b


def show(path, on):
    """A binding that shows or hides the entity at `path`."""
    return {"target": path, "component": "", "operation": "SetActive", "argument": on}
