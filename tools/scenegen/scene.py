"""Small helpers for writing scene files (format: docs/SCENES.md)."""
import json


def node(name, components=None, children=None, position=None, rotation=None, scale=None,
         active=True, layer=None, use=None):
    n = {"name": name}
    if use:
        n["use"] = use
    if not active:
        n["active"] = False
    if layer:
        n["layer"] = layer
    if position is not None:
        n["position"] = list(position)
    if rotation is not None:
        n["rotation"] = list(rotation)
    if scale is not None:
        n["scale"] = list(scale)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def comp(type_, **fields):
    c = {"type": type_}
    c.update(fields)
    return c


# --- UI (reference canvas 720 x 1280, y up) ---

def box(anchor=(0.5, 0.5), size=(100, 100), pivot=None, anchor_max=None):
    return comp("LayoutBox", anchorMin=list(anchor), anchorMax=list(anchor_max or anchor),
                pivot=list(pivot or anchor), size=list(size))


def ui(name, anchor=(0.5, 0.5), size=(100, 100), pos=(0, 0), pivot=None, anchor_max=None,
       components=None, children=None, active=True):
    comps = [box(anchor, size, pivot, anchor_max)] + (components or [])
    return node(name, comps, children, position=(pos[0], pos[1], 0), active=active)


def text(s, size=40, color="#FFFFFF", align="MiddleCenter", bold=False):
    return comp("Text", text=s, fontSize=size, color=color, alignment=align, bold=bold)


def image(color="#FFFFFF", texture=None, **extra):
    c = comp("Image", color=color)
    if texture:
        c["texture"] = texture
    c.update(extra)
    return c


def button(target, operation, **extra):
    c = comp("Button", target=target, operation=operation)
    c.update(extra)
    return c


def write(path, scene):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(scene, f, indent=1, ensure_ascii=False)
        f.write("\n")
