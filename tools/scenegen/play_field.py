"""The play field of the play scene: the turning cylinder with its road, the ball, the fences,
the banking rig, the removal and shrink zones, the crash and coin effects, and the stage group
templates. make_play.py puts field_objects() among the scene's objects and field_templates()
among its templates; references to the game manager name the object "Main Camera".

Geometry (world units, degrees; +x right, +y up, +z toward the camera's side):
  The cylinder's axis runs along world X. It turns a full turn about +X every 8 s of game time,
  so its surface moves 45 degrees a second and the top moves toward +z. The ball rests on the
  near slope, BALL_ANGLE degrees past the top, so the road comes over the crest ahead of it and
  streams down toward it. Angles on the cylinder are counted from the top toward +z.

  A stage group is created at the cylinder's centre with identity rotation; every box of a
  template sits at that centre too, and its pieces lie on the cylinder's surface at the angle
  where they must be when the box is released. A piece that reaches the ball T seconds after
  its box's release (at time scale 1) lies at BALL_ANGLE - 45 * T.

Run as a script it writes the field's materials next to a scene file given on the command
line (see field_materials), which the tests use; the game's own materials come from make_play.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene import node, comp  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GM = "Main Camera"

# --- Geometry ---

RADIUS = 10.0             # road surface radius
DRUM_LENGTH = 4.6         # along X: road and kerbs
BALL_RADIUS = 0.3
BALL_POS = (0.0, -0.182, -6.52)
BALL_ANGLE = 30.0         # the ball's place on the cylinder, past the top toward +z
TURN_SPEED = 45.0         # degrees per second at time scale 1
SURFACE_SPEED = math.radians(TURN_SPEED) * RADIUS  # about 7.85 units a second
ROAD_HALF = 1.8           # the fences' inner faces; the ball's centre turns at 1.5
FENCE_WIDTH = 0.5
# Pads reach no closer to a fence than this: a ball that touches one is always clear of the
# fence, so no hop begins in a fence volume (the hop holds the ball's x; leaving and entering
# the volume on the way up and down would throw it blindly, outwards as often as not).
PAD_REACH = 1.0
BALL_MASS = 0.6           # a throw (180 N for 0.02 s) gives 6 units a second: 0.5 s across

_rest = RADIUS + BALL_RADIUS
CENTRE = (0.0,
          BALL_POS[1] - _rest * math.cos(math.radians(BALL_ANGLE)),
          BALL_POS[2] - _rest * math.sin(math.radians(BALL_ANGLE)))

# Released boxes: a piece arrives at the ball between these many seconds after its box's
# release. The camera sees the lowest obstacle come over the crest about 2.2 s before it
# arrives, so boxes are released while their pieces are still out of sight above the screen or
# behind the crest.
FIRST_ARRIVAL = 2.6
LAST_ARRIVAL = 4.0
FRAME = 1.0 / 60.0        # the extra frame between two releases of a group

REMOVE_ANGLE = 60.0       # pieces carried past this angle (out of view) are removed
SHRINK_ANGLE = -15.0      # big obstacles shrink from here, about a second before the ball


def r3(v):
    return [round(float(c), 4) for c in v]


def surface(angle, height=0.0):
    """Point at `height` above the road at `angle`, relative to the cylinder's centre."""
    a = math.radians(angle)
    return (RADIUS + height) * math.cos(a), (RADIUS + height) * math.sin(a)


# --- Looks ---
# Materials by use. A material is referred to only when its file exists, so the scene loads
# with plain white surfaces until the files are written (field_materials gives their content).
MATERIALS = {
    "field_block": {"color": "#FF5A4E"},
    "field_tower": {"color": "#8E5BFF"},
    # Minted gold: bright whatever the light, its face struck with a groove and a rim.
    "field_coin": {"color": "#FFFFFF", "texture": "textures/coin_face.png", "lit": False},
    "field_pad": {"color": "#38E0C8", "lit": False},
    "field_pad_arrow": {"color": "#FFFFFF", "lit": False},
    "field_cue": {"color": "#FFB300", "lit": False},
    "field_kerb": {"color": "#F4F7FF"},
    "field_ball": {"color": "#FFFFFF"},
    "field_shield": {"color": "#7FD8FFAA", "lit": False, "transparent": True},
    "field_wing": {"color": "#FFB300"},
    # Soft contact shadows: the particle's round dot, dark and see-through.
    "field_shadow": {"color": "#0B122699", "texture": "textures/particle.png", "lit": False, "transparent": True},
}
_material_roots = [os.path.join(ROOT, "assets")]


def field_materials():
    """{asset path: material JSON} of every material the field names."""
    return {"materials/%s.json" % k: v for k, v in MATERIALS.items()}


def material(name):
    path = "materials/%s.json" % name
    for root in _material_roots:
        if os.path.exists(os.path.join(root, path)):
            return path
    return None


def look(name, mesh, position=(0, 0, 0), scale=(1, 1, 1), rotation=None, mat=None, **extra):
    c = comp("MeshRenderer", mesh=mesh, **extra)
    m = material(mat) if mat else None
    if m:
        c["material"] = m
    return node(name, [c], position=r3(position), rotation=r3(rotation) if rotation else None, scale=r3(scale))


# --- Scene objects ---

def cylinder():
    """The turning drum (its renderer's material is the track, which draws the road and its
    lanes) and its first child, the road's kerbs, which turn with it. The drum is scaled to its size; "Road" undoes
    that so what lies under it is in world units."""
    inv = (1.0 / DRUM_LENGTH, 0.5 / RADIUS, 0.5 / RADIUS)
    kerb = 2 * (RADIUS + 0.12)
    road = node("Road", children=[
        look("KerbL", "Tube", (-(ROAD_HALF + 0.2), 0, 0), (0.4, kerb, kerb), mat="field_kerb",
             innerRadius=(RADIUS - 0.2) / (RADIUS + 0.12), segments=96),
        look("KerbR", "Tube", ((ROAD_HALF + 0.2), 0, 0), (0.4, kerb, kerb), mat="field_kerb",
             innerRadius=(RADIUS - 0.2) / (RADIUS + 0.12), segments=96),
    ], scale=r3(inv))
    return node("Cylinder", [comp("MeshRenderer", mesh="Cylinder", segments=96)], [road],
                position=r3(CENTRE), scale=r3((DRUM_LENGTH, 2 * RADIUS, 2 * RADIUS)))


def ball():
    sounds = ["audio/sfx_%d_%s.wav" % (i, n) for i, n in enumerate(
        ["coin", "crash", "jump", "fence", "levelup", "click", "reward_coin", "tick", "best"])]
    d = 2 * BALL_RADIUS
    return node("Ball", [
        comp("BallControl", GM=GM, AS="Ball", Sound=sounds, rigid_Ball="Ball", Skins=["Ball/Skin_0"],
             OBJ_SkinsList="SkinsList"),
        comp("AudioSource", volume=0.9),
        # It moves only sideways on the road: nothing it touches (an obstacle after a crash)
        # shoves it along the road or under it.
        comp("Rigidbody", mass=BALL_MASS, useGravity=False, freezeRotation=True, freezePositionY=True,
             freezePositionZ=True),
        comp("SphereCollider", radius=BALL_RADIUS),
    ], [
        node("ShieldEff", children=[look("Bubble", "Sphere", scale=(d * 1.6,) * 3, mat="field_shield")],
             active=False),
        look("Skin_0", "Sphere", scale=(d, d, d), mat="field_ball", segments=32, rings=16),
    ], position=BALL_POS, layer="Ball")


def ball_shadow():
    """The ball's shadow on the road beneath it; it follows the ball across and fades in a hop."""
    n = (math.cos(math.radians(BALL_ANGLE)), math.sin(math.radians(BALL_ANGLE)))  # road normal (y, z)
    drop = BALL_RADIUS - 0.01
    pos = (BALL_POS[0], BALL_POS[1] - n[0] * drop, BALL_POS[2] - n[1] * drop + 0.06)
    return node("BallShadow", [comp("BlobShadow", target="Ball")],
                [shadow((0.95, 0.8), name="Blob")], position=r3(pos), rotation=r3((BALL_ANGLE, 0, 0)))


def fence(name, side):
    x = side * (ROAD_HALF + FENCE_WIDTH / 2)
    return node(name, [
        comp("BoxCollider", size=[FENCE_WIDTH, 1.2, 1.6], isTrigger=True),
        comp("ColliderFence", Bc="Ball", GM=GM),
    ], position=r3((x, BALL_POS[1], BALL_POS[2])), rotation=r3((BALL_ANGLE, 0, 0)))


def edge_wall(name, side):
    """An unseen obstacle just outside a fence, high and long enough for any place the ball can
    be: a ball that gets past the fence all the same ends its run there instead of rolling off
    the road for ever."""
    x = side * (ROAD_HALF + FENCE_WIDTH + 0.25)
    return node(name, [comp("BoxCollider", size=[0.5, 8.0, 6.0])],
                position=r3((x, BALL_POS[1] + 2.0, BALL_POS[2])), layer="Coll")


def ball_tilt():
    """Small wings that ride with the ball and bank with its direction of travel."""
    return node("BallTilt", [
        comp("AirplaneRotate", ball="Ball"),
        comp("FollowObject", target="Ball"),
    ], [
        look("WingL", "Box", (-0.42, 0, 0.05), (0.34, 0.05, 0.22), mat="field_wing"),
        look("WingR", "Box", (0.42, 0, 0.05), (0.34, 0.05, 0.22), mat="field_wing"),
    ], position=BALL_POS)


def rest_cue():
    """Gold chevrons lying on the road either side of the ball, pointing outwards: shown while
    the ball sits still in a run (after a hop lands it, or before the first throw), so that a
    ball at rest reads as waiting for a tap."""
    drop = BALL_RADIUS - 0.02

    def chevron(name, side):
        arms = []
        for k, z in enumerate((-1, 1)):
            # from the arrow's open end at (0, +-0.15) to its tip at (side * 0.19, 0)
            angle = side * z * math.degrees(math.atan2(0.15, 0.19))
            arms.append(look("Arm%d" % k, "Box", (side * 0.095, 0, z * 0.075), (0.25, 0.03, 0.07),
                             rotation=(0, angle, 0), mat="field_cue"))
        return node(name, children=arms, position=r3((side * 0.62, -drop, 0)), active=False)

    return node("RestCue", [
        comp("RestCue", GM=GM, ball="Ball", OBJ_ArrowL="RestCue/ArrowL", OBJ_ArrowR="RestCue/ArrowR"),
        comp("FollowObject", target="Ball"),
    ], [chevron("ArrowL", -1), chevron("ArrowR", 1)], position=BALL_POS, rotation=r3((BALL_ANGLE, 0, 0)))


def remove_zone():
    """Half of the cylinder's surroundings, bounded by the plane through the axis at
    REMOVE_ANGLE: everything from the release points down past the ball lies inside, and a
    piece is removed once the cylinder carries it across that plane."""
    n = (-math.sin(math.radians(REMOVE_ANGLE)), math.cos(math.radians(REMOVE_ANGLE)))  # (y, z) of +z
    depth = 14.0
    cy = CENTRE[1] - n[0] * depth / 2
    cz = CENTRE[2] - n[1] * depth / 2
    return node("RemoveZone", [
        comp("BoxCollider", size=[DRUM_LENGTH + 4, 2 * (RADIUS + 4), depth], isTrigger=True),
        comp("BoxDestroy"),
    ], position=r3((0, cy, cz)), rotation=r3((REMOVE_ANGLE, 0, 0)))


def shrink_zone():
    y, z = surface(SHRINK_ANGLE, 1.75)
    return node("ShrinkZone", [
        comp("BoxCollider", size=[DRUM_LENGTH + 2, 3.5, 0.6], isTrigger=True),
        comp("BoxScale", GM=GM),
    ], position=r3((0, CENTRE[1] + y, CENTRE[2] + z)), rotation=r3((SHRINK_ANGLE, 0, 0)))


def effect(name, **fields):
    return node(name, [comp("ParticleEffect", **fields)], active=False, position=BALL_POS)


def field_objects():
    """The field's root objects, in the order make_play.py lists them."""
    return [
        cylinder(),
        ball(),
        # Off, so parked skins are hidden; at the ball's rest pose, so a skin keeps its place
        # on the ball when it is moved there (re-parenting keeps world poses).
        node("SkinsList", position=BALL_POS, active=False),
        fence("FenceL", -1),
        fence("FenceR", 1),
        edge_wall("EdgeWallL", -1),
        edge_wall("EdgeWallR", 1),
        remove_zone(),
        shrink_zone(),
        ball_tilt(),
        rest_cue(),
        ball_shadow(),
        effect("GameoverEff", count=48, speed=[3, 7], lifetime=[0.5, 1.1], size=[0.12, 0.3], endSize=0.2,
               startColor=[1, 0.45, 0.25, 1], endColor=[1, 0.15, 0.1, 0], gravity=[0, -6, 0], drag=1.2,
               additive=True),
        # Blended, not added: a deep gold that reads on the palest road as on the darkest.
        effect("GetcoinEff", count=18, speed=[1.8, 3.8], lifetime=[0.35, 0.7], size=[0.12, 0.24], endSize=0.3,
               startColor=[1, 0.72, 0.05, 1], endColor=[0.95, 0.45, 0.0, 0], direction=[0, 1, 0], spread=70),
    ]


# --- Stage groups ---
# A template is a list of pieces, each with the time (seconds at time scale 1 from the first
# release of the group) at which it reaches the ball. Pieces are packed into boxes by time.

class Piece:
    def __init__(self, kind, t, x0, x1, depth=0.6, height=0.8):
        self.kind, self.t, self.x0, self.x1 = kind, t, x0, x1
        self.depth, self.height = depth, height
        self.lift = 0.0             # height of a coin's lowest point above the road
        self.meet_angle = BALL_ANGLE  # where on the drum it meets the ball at time t


def block(t, x0, x1, depth=0.6, height=0.8):
    """A solid obstacle ("Coll") across x0..x1."""
    return Piece("block", t, x0, x1, depth, height)


def wall(t, x0=-ROAD_HALF, x1=ROAD_HALF):
    """A low solid obstacle, cleared by a hop."""
    return Piece("block", t, x0, x1, 0.4, 0.6)


def tower(t, x, size=2.0):
    """A big obstacle ("BigColl"), a cube of `size` standing on the road; the shrink zone
    halves it about a second before it reaches the ball."""
    return Piece("tower", t, x - size / 2, x + size / 2, size, size)


def coin(t, x):
    return Piece("coin", t, x, x)


HOP_TOP = 2.85  # the ball is this high or higher from about 0.35 s to 0.7 s into a hop


def air_coin(t, x):
    """A coin up where a hop carries the ball, t seconds into the group (about 0.45 s after the
    pad that starts the hop): it meets the ball at the top of the hop. The hop goes straight up
    while the drum carries the coin round, so the coin rides higher than the hop and meets the
    ball's vertical line a little before the ball's own angle."""
    p = Piece("coin", t, x, x)
    rest = RADIUS + BALL_RADIUS
    y = rest * math.cos(math.radians(BALL_ANGLE)) + HOP_TOP
    z = rest * math.sin(math.radians(BALL_ANGLE))
    p.lift = math.hypot(y, z) - rest
    p.meet_angle = math.degrees(math.atan2(z, y))
    return p


def pad(t, x0=-PAD_REACH, x1=PAD_REACH):
    """A jump volume ("JumpTrigger"): the ball hops 3 units for 2 s. It keeps PAD_REACH clear
    of the fences; it is a metre deep along the road, so even a ball turning at a fence as the
    pad passes meets it."""
    x0, x1 = max(x0, -PAD_REACH), min(x1, PAD_REACH)
    return Piece("pad", t, x0, x1, 1.0, 0.25)


def shadow(size, at=(0, 0, 0), name="Shadow"):
    """A soft dark blob lying on the road (the local XZ plane), just above it."""
    return look(name, "Quad", (at[0], 0.015, at[2]), (size[0], size[1], 1), rotation=(90, 0, 0), mat="field_shadow")


def turning(n, seconds=1.4):
    """A road coin turns about the road's normal, one turn every `seconds`."""
    n["components"].append(comp("Rotate", OK_360=True, Num_Y=360, Num_speed=seconds))
    return n


def piece_node(p, angle, name):
    y, z = surface(angle, p.lift)
    w = p.x1 - p.x0
    x = (p.x0 + p.x1) / 2
    at = dict(position=r3((x, y, z)), rotation=r3((angle, 0, 0)))
    if p.kind == "block":
        return node(name, [comp("BoxCollider", size=r3((w, p.height, p.depth)), center=[0, p.height / 2, 0])],
                    [look("Look", "Box", (0, p.height / 2, 0), (w, p.height, p.depth), mat="field_block"),
                     shadow((w + 0.5, p.depth + 0.7), (0, 0, 0.12))],
                    layer="Coll", **at)
    if p.kind == "tower":
        # A unit cube scaled to size, standing on its base, so shrinking keeps it on the road.
        return node(name, [comp("BoxCollider", size=[1, 1, 1], center=[0, 0.5, 0])],
                    [look("Look", "Box", (0, 0.5, 0), (1, 1, 1), mat="field_tower"),
                     shadow((1.3, 1.45), (0, 0, 0.08))],
                    layer="BigColl", scale=r3((w, w, w)), **at)
    if p.kind == "coin":
        return node(name, [comp("SphereCollider", radius=0.25, center=[0, BALL_RADIUS, 0], isTrigger=True)],
                    [turning(look("Look", "Cylinder", (0, BALL_RADIUS, 0), (0.06, 0.4, 0.4), rotation=(0, 90, 0),
                                  mat="field_coin", segments=24))],
                    layer="Coin", **at)
    if p.kind == "pad":
        # A ramp that rises away from the ball, with white arrows standing on it that point up:
        # it reads as a jump from the crest on, long before the ball meets it.
        rise = 16.0
        lift = 0.5 * p.depth * math.sin(math.radians(rise))
        arrows = []
        for k, ax in enumerate([-w / 4, w / 4] if w > 1.2 else [0.0]):
            for side in (-1, 1):
                arrows.append(look("Arrow%d%s" % (k, "LR"[side > 0]), "Box", (ax + side * 0.13, 0.62, -0.1),
                                   (0.36, 0.09, 0.06), rotation=(0, 0, -side * 40), mat="field_pad_arrow"))
        return node(name, [comp("BoxCollider", size=r3((w, p.height, p.depth)), center=[0, p.height / 2, 0],
                                isTrigger=True)],
                    [look("Look", "Box", (0, lift + 0.03, 0), (w, 0.06, p.depth), rotation=(rise, 0, 0),
                          mat="field_pad")] + arrows,
                    layer="JumpTrigger", **at)
    raise ValueError(p.kind)


def pack(pieces, lead_out):
    """Packs pieces into boxes: a box is released FIRST_ARRIVAL before its first piece reaches
    the ball and carries every piece that arrives within LAST_ARRIVAL of its release. Returns
    [(release time, [pieces], Num_StartTime)]; the last box waits lead_out seconds past its
    last piece's arrival, less the next group's lead, before the next group's first box."""
    pieces = sorted(pieces, key=lambda p: p.t)
    boxes = []
    for p in pieces:
        if boxes and p.t <= boxes[-1][0] + LAST_ARRIVAL:
            boxes[-1][1].append(p)
        else:
            boxes.append((p.t - FIRST_ARRIVAL, [p]))
    out = []
    for i, (release, ps) in enumerate(boxes):
        if i + 1 < len(boxes):
            wait = boxes[i + 1][0] - release - FRAME
        else:
            wait = max(p.t for p in ps) + lead_out - FIRST_ARRIVAL - release
        out.append((release, ps, round(max(wait, 0.0), 4)))
    return out


def stage_group(name, pieces, lead_out=1.0):
    first = min(p.t for p in pieces)
    for p in pieces:
        p.t -= first  # the group's clock starts with its first piece
    last = max(p.t for p in pieces)
    pads = [p.t for p in pieces if p.kind == "pad"]
    if pads:  # a hop must be over before the next group's first piece
        lead_out = max(lead_out, max(pads) + HOP_QUIET - last)
    boxes = []
    for b, (release, ps, wait) in enumerate(pack(pieces, lead_out)):
        kids = [piece_node(p, p.meet_angle - TURN_SPEED * (p.t - release), "P%d" % i) for i, p in enumerate(ps)]
        boxes.append(node("Box%d" % b, [comp("BoxTimer", Num_StartTime=wait)], kids, active=False))
    return node(name, [comp("BoxControl", OBJ_BoxCroup=[b["name"] for b in boxes])], boxes)


L, R = -ROAD_HALF, ROAD_HALF


SWING = 0.56     # the ball's crossing from one fence to the other, seconds
HOP_QUIET = 2.7  # after a pad: the hop holds the ball's x for 2 s, then it needs a moment


def _designs():
    """The stage groups in play order, easiest first. Times are seconds at time scale 1; after
    a pad nothing comes for HOP_QUIET seconds but the wall the hop clears."""
    d = []
    # 00: the first stage, as the tap guide teaches it, forgiving for a player still learning
    # the throw and the fence: two coins come down the middle to a ball still at rest; then a
    # low block hugs the left fence and a small tower the right one (a ball thrown at random
    # clears each about three times in four); coins on both sides to chase; and only past the
    # tenth metre blocks that take more of the road, the last in the middle, where a ball never
    # thrown runs into it. The field's scenarios rely on this layout: two middle coins first,
    # the first block on the left, then a tower on the right with one coin beside it (the
    # second box), then a block on the right.
    d.append([coin(0.0, 0.0), coin(0.6, 0.0), block(1.2, L, -1.4, depth=0.25), coin(1.2, 1.0),
              tower(3.45, 1.55, 1.0), coin(3.45, -1.1), coin(5.2, 1.0), coin(6.4, -1.0),
              block(7.7, 0.9, R, depth=0.3), coin(7.7, -1.0), block(9.3, -0.25, 0.25, depth=0.4),
              coin(9.3, 1.1), coin(9.3, -1.1), block(10.9, L, -0.9, depth=0.3), coin(10.9, 1.0)])
    # 01: half the road closed, side after side.
    d.append([block(0.0, L, 0.0), block(1.3, 0.0, R), coin(1.3, -1.2), block(2.6, L, 0.0),
              coin(2.6, 1.2), block(3.9, 0.0, R), block(5.2, L, 0.0)])
    # 02: the first hop: a pad in the middle of the road lifts the ball over a wall, past a coin
    # up in the air.
    d.append([coin(0.0, -1.0), coin(0.0, 1.0), pad(0.6), wall(1.05), air_coin(1.05, 0.0),
              block(0.6 + HOP_QUIET, L, -0.2), block(0.6 + HOP_QUIET + 1.3, 0.2, R)])
    # 03: big towers at the sides shrink as they come.
    d.append([tower(0.0, 1.3, 1.8), coin(0.0, -1.2), tower(1.6, -1.3, 1.8), coin(1.6, 1.2), tower(3.65, 1.3, 1.8),
              block(4.3, L, -0.5), tower(5.4, -1.1)])
    # 04: a slalom of narrow lanes.
    d.append([block(0.0, L, -0.3), block(0.95, 0.3, R), block(1.9, L, -0.3), block(2.85, 0.3, R),
              coin(3.3, 0.0), block(3.8, L, -0.3), block(4.75, 0.3, R)])
    # 05: gates: posts at both sides leave the middle open, a half-road block between them.
    d.append([block(0.0, L, -1.15, depth=0.3), block(0.0, 1.15, R, depth=0.3), coin(0.0, 0.0),
              block(1.7, L, -0.1), block(3.4, L, -1.15, depth=0.3), block(3.4, 1.15, R, depth=0.3),
              block(5.1, 0.1, R)])
    # 06: a pad on one side only; the wall behind it must be jumped.
    d.append([block(0.0, 0.0, R), pad(0.45, L, 0.0), wall(0.9), air_coin(0.9, -0.5),
              block(0.45 + HOP_QUIET, L, -0.1), pad(0.45 + HOP_QUIET + 0.7, 0.0, R),
              wall(0.45 + HOP_QUIET + 1.15), air_coin(0.45 + HOP_QUIET + 1.15, 0.5)])
    # 07: a quicker slalom, in time with the ball's own crossing from fence to fence: once it is
    # in step, it passes with few taps, and each block is a little narrower than half the road.
    d.append([block(i * SWING, L, -0.1) if i % 2 == 0 else block(i * SWING, 0.1, R) for i in range(8)]
             + [coin(5.5 * SWING, -1.2)])
    # 08: towers in pairs leave a lane in the middle once they have shrunk.
    d.append([tower(0.0, -1.6, 1.4), tower(0.0, 1.6, 1.4), block(1.4, L, 0.0), tower(2.8, 1.3),
              block(3.9, L, -0.2, depth=0.4), tower(5.0, -1.3)])
    # 09: gates in a row, with a narrow lane between.
    d.append([block(0.0, L, -1.15, depth=0.3), block(0.0, 1.15, R, depth=0.3), block(1.4, 0.2, R),
              block(2.8, L, -1.15, depth=0.3), block(2.8, 1.15, R, depth=0.3), block(4.2, L, -0.2),
              coin(4.2, 1.2)])
    # 10: hops between gates: the pad on the right is the only way over the first wall, and
    # the ball lands where it took off, to find the middle of a gate soon after.
    d.append([block(0.0, L, 0.0), pad(0.0, 0.0, R), wall(0.45), air_coin(0.45, 0.5),
              block(HOP_QUIET, L, -1.15, depth=0.3), block(HOP_QUIET, 1.15, R, depth=0.3),
              tower(HOP_QUIET + 1.2, 1.2), block(HOP_QUIET + 1.9, L, -0.3),
              block(HOP_QUIET + 2.8, 0.0, R), pad(HOP_QUIET + 2.8, L, 0.0), wall(HOP_QUIET + 3.25)])
    # 11: the gauntlet: everything, close together.
    d.append([block(0.0, L, 0.0), block(0.9, 0.0, R), tower(1.8, -1.2), block(2.7, L, -1.15, depth=0.3),
              block(2.7, 1.15, R, depth=0.3), block(3.7, 0.0, R), pad(4.4, L, 0.0), wall(4.85),
              block(4.4 + HOP_QUIET, L, -0.3), block(4.4 + HOP_QUIET + 0.9, 0.3, R)])
    return d


def field_templates():
    """The stage group templates "StageGroup00" ... in play order."""
    return [stage_group("StageGroup%02d" % i, pieces) for i, pieces in enumerate(_designs())]


def write_materials(assets_root):
    """Writes the field's material files under assets_root (tests and make_play)."""
    for path, content in field_materials().items():
        full = os.path.join(assets_root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            json.dump(content, f)
            f.write("\n")


if __name__ == "__main__":
    # play_field.py ASSETS_ROOT: writes the materials there (the test assets).
    if len(sys.argv) != 2:
        sys.exit("usage: play_field.py ASSETS_ROOT")
    write_materials(sys.argv[1])
