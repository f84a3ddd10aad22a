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


def r2(v):
    return [round(x, 2) for x in v]


def mesh(mesh_name, size, color, material=None):
    f = dict(mesh=mesh_name, size=r2(size), color=r2(color))
    if material:
        f["material"] = material
    return comp("MeshRenderer", **f)


def solid(name, position, size, color, material=None, collider=True, rotation=None, children=None):
    """A static box: drawn, and (with `collider`) an obstacle for bodies and the navigation mesh."""
    comps = [mesh("box", size, color, material)]
    if collider:
        comps.insert(0, comp("BoxCollider", size=r2(size)))
    kw = {"position": r2(position)}
    if rotation:
        kw["rotation"] = r2(rotation)
    return ent(name, comps, children, **kw)


def shape(name, mesh_name, position, size, color, material=None, rotation=None):
    """Drawn only: nothing collides with it and the navigation mesh ignores it."""
    kw = {"position": r2(position)}
    if rotation:
        kw["rotation"] = r2(rotation)
    return ent(name, [mesh(mesh_name, size, color, material)], **kw)
