#!/usr/bin/env python3
"""Writes the generated asset files: the level templates, their fields and the harvesters.

Fields hold hundreds of plants: each is written once, as a field template, and a level template names
its field template in its place (a node that stands for another template), so one parsed field serves
the level and the advance alike. Run it after changing a layout:  tools/make_assets.py
A copy of the assets with denser fields, for benchmarks:  tools/make_assets.py --plants 10 --out DIR
The scene (assets/Scenes/Game.json) and the data assets are written by hand.

World layout: the ground is at y = 5. The deck lies along the near edge of the field (z -16..0) and
travels +100 in x per level; a field's origin sits at (deck x - 7, -4.62384, 67.12403), its ground
reaching away from the deck in +z. Harvesters stand at y = 5.12.
"""

import argparse
import json
import math
import pathlib
import shutil

ASSETS = pathlib.Path(__file__).resolve().parent.parent / "assets"

GROUND_Y = 5.0
FIELD_ORIGIN = (-7.0, -4.62384, 67.12403)  # relative to the deck's x
HARVESTER_Y = 5.12

# Colours that keep crops, soil, grass and deck apart at a glance.
GRASS = [0.36, 0.62, 0.25, 1]
SOIL = [0.45, 0.30, 0.18, 1]
DECK_WOOD = [0.72, 0.55, 0.34, 1]
WATER = [0.20, 0.50, 0.80, 1]
HEDGE = [0.20, 0.52, 0.20, 1]
RAIL = [0.96, 0.95, 0.90, 1]
CROPS = {
    # tag: (object name, mesh, colour, size)
    "strawberry": ("Strawberry", "strawberry plant", [0.86, 0.12, 0.16, 1], 0.7),
    "carrot": ("Carrot", "carrot", [0.95, 0.52, 0.10, 1], 0.8),
    "corn": ("Corn", "corn plant", [0.96, 0.84, 0.25, 1], 1.2),
    "pumpkin": ("Pumpkin", "pumpkin plant", [0.93, 0.45, 0.05, 1], 1.0),
}

# Per level template: the four plots (crop, world x of the plot's centre, world z of its centre), the
# trees (world x, z) and the sold items that complete the level.
LEVELS = [
    {
        "plots": [("strawberry", -10, 12), ("carrot", 10, 12), ("corn", -10, 34), ("pumpkin", 10, 34)],
        "trees": [(-19, 50), (-6, 52), (17, 51), (0, 24)],
        "target": 40,
    },
    {
        "plots": [("carrot", -10, 12), ("corn", 10, 12), ("pumpkin", -10, 34), ("strawberry", 10, 34)],
        "trees": [(-18, 24), (18, 26), (-2, 50), (12, 52)],
        "target": 60,
    },
    {
        "plots": [("corn", -10, 12), ("pumpkin", 10, 12), ("strawberry", -10, 34), ("carrot", 10, 34)],
        "trees": [(0, 8), (0, 30), (-17, 52), (17, 50), (4, 52)],
        "target": 80,
    },
]

PLOT_SIZE = 14.0
PLANT_SPACING = 2.0

# The edges of the ground the harvester may drive on (x -22..22; the field z 0..60, the deck z -16..0),
# each a solid wall just outside it, tall enough for any harvester's frame (which rides 0.4..1.6 above
# the ground): (side, world x and z of the drawn edge's middle, length, along z, outward sign). The deck's
# ride on to the next field and its open side toward the field stay clear. The drawn hedge or fence is a
# unit deep; its collider reaches 4 units outward from the ground's edge, since a body meets a wall only
# once it overlaps it and the fastest harvester the stored speeds allow moves 4 units in a step.
EDGE_THICKNESS = 4.0
EDGE_HEIGHT = 3.0
EDGE_PIECE = 2.0  # the length of one hedge or fence piece drawn along an edge
FIELD_EDGES = [
    ("West", -22.5, 30.5, 61.0, True, -1),
    ("East", 22.5, 30.5, 61.0, True, 1),
    ("Far", 0.0, 60.5, 46.0, False, 1),
]
DECK_EDGES = [  # in deck coordinates (the deck's middle at z -8)
    ("West", -22.5, -0.5, 17.0, True, -1),
    ("East", 22.5, -0.5, 17.0, True, 1),
    ("Near", 0.0, -8.5, 46.0, False, -1),
]


def obj(name, position=(0, 0, 0), children=None, components=None, **extra):
    node = {"name": name}
    if any(position):
        node["position"] = [round(v, 5) for v in position]
    node.update(extra)
    if components:
        node["components"] = components
    if children:
        node["children"] = children
    return node


def mesh(kind, colour):
    return {"type": "MeshRenderer", "fields": {"mesh": kind, "colour": colour}}


def shadow(position, scale):
    """A soft shadow on the ground under something that stands or drives on it."""
    return obj("Shadow", position, scale=list(scale), components=[mesh("shadow", [1, 1, 1, 1])])


def box_collider(size, trigger=False, center=(0, 0, 0)):
    fields = {"size": list(size)}
    if trigger:
        fields["isTrigger"] = True
    if any(center):
        fields["center"] = list(center)
    return {"type": "BoxCollider", "fields": fields}


def sphere_collider(radius, trigger=False, enabled=True):
    fields = {"radius": radius}
    if trigger:
        fields["isTrigger"] = True
    component = {"type": "SphereCollider", "fields": fields}
    if not enabled:
        component["enabled"] = False
    return component


def edge(name, position, length, along_z, outward, kind, colour, height, static=False):
    """A wall the harvester cannot pass: one solid box collider, drawn as pieces of hedge or fence laid
    end to end (pieces keep their shape where one long mesh would stretch it)."""
    count = math.ceil(length / EDGE_PIECE)
    piece = length / count
    flags = {"static": True} if static else {}
    pieces = [obj(f"{kind.title()} {i}", (0, height / 2, -length / 2 + piece * (i + 0.5)) if along_z else
                  (-length / 2 + piece * (i + 0.5), height / 2, 0),
                  rotation=[0, 90, 0] if along_z else [0, 0, 0], scale=[round(piece, 5), height, 1],
                  components=[mesh(kind, colour)], **flags)
              for i in range(count)]
    size = (EDGE_THICKNESS, EDGE_HEIGHT, length) if along_z else (length, EDGE_HEIGHT, EDGE_THICKNESS)
    beyond = outward * (EDGE_THICKNESS - 1) / 2  # the inner face where the drawn edge's is
    center = (beyond, EDGE_HEIGHT / 2, 0) if along_z else (0, EDGE_HEIGHT / 2, beyond)
    return obj(f"{name} Edge", position, **flags,
               components=[box_collider(size, center=center)], children=pieces)


def field_node(level, rows=int(PLOT_SIZE / PLANT_SPACING)):
    """The field of one level template, in coordinates relative to its origin: each plot holds rows x rows
    plants, evenly spread over it."""
    ox, oy, oz = FIELD_ORIGIN
    deck_x = 0.0

    def local(x, y, z):
        return (x - (deck_x + ox), y - oy, z - oz)

    children = [
        obj("Ground", local(0, GROUND_Y - 0.5, 30), scale=[44, 1, 60], static=True,
            components=[mesh("meadow", GRASS), box_collider((1, 1, 1))]),
    ] + [edge(side, local(x, GROUND_Y, z), length, turned, outward, "hedge", HEDGE, 1.3, static=True)
         for side, x, z, length, turned, outward in FIELD_EDGES]
    for p, (crop, cx, cz) in enumerate(level["plots"]):
        name, kind, colour, size = CROPS[crop]
        plants = []
        spacing = PLOT_SIZE / rows
        for row in range(rows):
            for col in range(rows):
                x = cx - PLOT_SIZE / 2 + spacing * (col + 0.5)
                z = cz - PLOT_SIZE / 2 + spacing * (row + 0.5)
                plants.append(obj(name, local(x, GROUND_Y + size / 2, z), tag=crop, static=True,
                                  scale=[size, size, size],
                                  components=[mesh(kind, colour), sphere_collider(0.5, trigger=True)]))
        children.append(obj(f"Plot {p} {name}", static=True, children=[
            obj("Soil", local(cx, GROUND_Y + 0.02, cz), scale=[PLOT_SIZE, 0.04, PLOT_SIZE], static=True,
                components=[mesh("furrows", SOIL)]),
        ] + plants))
    for t, (x, z) in enumerate(level["trees"]):
        children.append(obj(f"Tree {t}", local(x, GROUND_Y, z), tag="Tree", static=True,
                            components=[box_collider((1.2, 4, 1.2), trigger=True, center=(0, 2, 0))], children=[
            obj("Model", (0, 2.3, 0), rotation=[0, 40 * t, 0], scale=[5, 4.6, 5],
                components=[mesh("tree", [1, 1, 1, 1])]),
            shadow((0.5, 0.03, 0.25), (3.8, 1, 3.8)),
        ]))
    # Falling off the edge puts the harvester back on the ground.
    children.append(obj("Height Reset", local(0, GROUND_Y - 3, 30), tag="YReset",
                        components=[box_collider((60, 1, 80), trigger=True)]))
    # The plants, soil and ground never move: they are drawn as one static batch per crop and colour.
    return obj("Field", (deck_x + ox, oy, oz), children=children,
               components=[{"type": "StaticBatchingOnEnable"}])


# The two shop zones at the deck's ends, in world x and z on the first deck: driving the harvester onto a
# pad opens its shop. The stands the shops park the harvester at (in the scene) sit inside them, and the
# poses it leaves to sit beside them, toward the deck's middle, far enough that the harvester can turn
# round there without its tail swinging back onto the pad.
SHOP_ZONES = [
    # (object name, tag, world x, pad colour, sign colour)
    ("Upgrade Shop Zone", "upgradeShop", -18.0, [0.20, 0.55, 0.95, 1], [0.15, 0.35, 0.80, 1]),
    ("Harvester Shop Zone", "harvesterShop", 18.12, [0.95, 0.55, 0.15, 1], [0.80, 0.30, 0.10, 1]),
]
ZONE_Z = -4.0
ZONE_SIZE = (5.0, 3.0, 6.0)  # x, y, z: z -7..-1 on the deck, clear of the poses the harvester leaves to
DECK_Y = GROUND_Y - 0.5
DECK_Z = -8.0


def shop_zone(name, tag, x, pad_colour, sign_colour):
    """A zone in deck coordinates: its trigger box, a pad to drive onto, a kiosk with a sign at the deck's
    end, and the tutorial pointer (a downward arrow, shown by the game on the second level). Nothing here
    is static: it rides with the deck."""
    outward = 1 if x > 0 else -1
    kiosk_x = outward * 3.3  # toward the deck's end
    is_upgrade = tag == "upgradeShop"
    emblem = (obj("Emblem", (0, 0, -0.12), scale=[0.7, 0.9, 0.1],
                  components=[mesh("cone", [1, 1, 1, 1])]) if is_upgrade else
              obj("Emblem", (0, 0, -0.12), rotation=[0, 0, 90], scale=[0.9, 0.12, 0.9],
                  components=[mesh("cylinder", [1, 1, 1, 1])]))
    return obj(name, (x, 1.5, ZONE_Z - DECK_Z), tag=tag, components=[
        box_collider(ZONE_SIZE, trigger=True),
        {"type": "Shop", "fields": {"tutorialPointer": f"Deck/{name}/Tutorial Pointer"}},
    ], children=[
        obj("Pad", (0, -0.98, 0), scale=[ZONE_SIZE[0], 0.04, ZONE_SIZE[2]],
            components=[mesh("box", pad_colour)]),
        obj("Pad Edge", (0, -0.99, 0), scale=[ZONE_SIZE[0] + 0.4, 0.03, ZONE_SIZE[2] + 0.4],
            components=[mesh("box", [0.95, 0.95, 0.92, 1])]),
        obj("Kiosk", (kiosk_x, 0.5, 0), children=[
            obj("Booth", scale=[1.2, 3.0, 3.6], components=[mesh("box", [0.93, 0.90, 0.84, 1])]),
            shadow((0.4, -1.47, 0.2), (2.6, 1, 5.2)),
            obj("Roof", (0, 1.65, 0), scale=[1.6, 0.3, 4.0], components=[mesh("awning", sign_colour)]),
        ]),
        obj("Sign", (kiosk_x, 3.6, -2.2), children=[
            obj("Post", (0, -1.2, 0), scale=[0.2, 2.4, 0.2], components=[mesh("cylinder", [0.35, 0.35, 0.38, 1])]),
            obj("Board", (0, 0.6, 0), scale=[2.2, 1.6, 0.15], components=[mesh("box", sign_colour)]),
            obj("Face", (0, 0.6, 0), children=[emblem]),
        ]),
        obj("Tutorial Pointer", (0, 3.2, 0), active=False, children=[
            obj("Arrow", rotation=[180, 0, 0], scale=[1.0, 1.6, 1.0], components=[mesh("cone", [1.0, 0.9, 0.1, 1])]),
        ]),
    ])


def field_reference(k):
    """The level's own field: field template k, placed where the first deck meets it."""
    ox, oy, oz = FIELD_ORIGIN
    return obj("Field", (ox, oy, oz), template=f"Fields/Farm{k}")


def level_template(k):
    zones = [shop_zone(*zone) for zone in SHOP_ZONES]
    deck = obj("Deck", (0, DECK_Y, DECK_Z), components=[
        box_collider((44, 1, 16)),
        {"type": "DECK", "fields": {"upgradeShop": "Deck/Upgrade Shop Zone", "harvesterShop": "Deck/Harvester Shop Zone"}},
    ], children=zones + [edge(side, (x, 0.5, z), length, turned, outward, "fence", RAIL, 1.0)
                         for side, x, z, length, turned, outward in DECK_EDGES] + [
        obj("Surface", scale=[44, 1, 16], static=True, components=[mesh("planks", DECK_WOOD)]),
        # Sold items jump in the units of the collection point's parent, like the bin's 0.01 scale.
        obj("Sell Area", (0, 0.55, -3), scale=[0.01, 0.01, 0.01], children=[
            obj("CollectionPoint", tag="CollectionPoint", scale=[600, 10, 400],
                components=[mesh("box", [0.95, 0.80, 0.20, 1]), box_collider((1, 20, 1), trigger=True)]),
        ]),
    ])
    water = obj("Water", (0, GROUND_Y - 2, 20), scale=[400, 0.1, 400], static=True,
                components=[mesh("water", WATER)])
    return {"template": {
        "name": f"Level {k}",
        "components": [{"type": "Level", "fields": {
            "DECK": "Deck", "collectionPoint": "Deck/Sell Area/CollectionPoint", "farmField": "Field", "water": "Water"}}],
        "children": [deck, field_reference(k), water],
    }}


def field_template(k, level, rows):
    node = field_node(level, rows)
    node["name"] = f"Farm {k}"
    del node["position"]  # placed by whoever creates it
    return {"template": node}


# Harvester models: name, body colour, slot grid (columns, rows), price-free description of the body.
HARVESTERS = [
    ("Harvester", [0.85, 0.20, 0.15, 1], 5, 4),
    ("Reaper", [0.20, 0.45, 0.85, 1], 6, 4),
    ("Titan", [0.95, 0.75, 0.15, 1], 6, 5),
]


def harvester_body(colour):
    """Body, wheels and spike, shared by the playable template and the shop's display model. The bin sits
    at the rear, where collected items settle (local x -1.3..1.1, z -4..-1)."""
    wheels = [obj(f"Wheel {i}", (x, 0.45, z), children=[
                  obj("Tyre", rotation=[0, 0, 90], scale=[0.9, 0.3, 0.9],
                      components=[mesh("wheel", [0.12, 0.12, 0.12, 1])])])
              for i, (x, z) in enumerate([(-1.3, 0.9), (1.3, 0.9), (-1.3, -3.2), (1.3, -3.2)])]
    return [
        obj("Body", (0, 1.0, -1.35), scale=[2.2, 1.0, 5.7], components=[mesh("hull", colour)]),
        obj("Cab", (0, 1.95, 0.6), scale=[1.6, 0.9, 1.3], components=[mesh("cab", [0.85, 0.92, 0.95, 1])]),
        # An open hopper whose floor lies where the bin's did (y 1.55), its walls low enough that the
        # heap of items shows over them.
        obj("Bin", (-0.1, 1.85, -2.5), scale=[2.4, 0.6, 3.0], components=[mesh("bin", [0.30, 0.30, 0.32, 1])]),
        obj("Spike", (0, 0.6, 2.0), children=[
            obj("Blade", (0, -0.05, 0.3), scale=[2.6, 0.2, 0.6], components=[mesh("box", [0.75, 0.75, 0.78, 1])]),
            obj("Reel", (0, 0.45, 0.55), scale=[2.5, 0.8, 0.8], components=[mesh("reel", colour)]),
        ]),
        obj("Wheels", children=wheels),
        # Level with the wheels' feet: over the plots' soil and the collection pad, both a little above
        # the ground.
        shadow((0.7, -0.01, -0.7), (4.6, 1, 8.6)),
    ]


def harvester_template(name, colour, columns, rows):
    # Slots, like the collected items, live in the bin's units (a parent scaled 0.01).
    slots = []
    for r in range(rows):
        for c in range(columns):
            slots.append(obj(f"Slot {r * columns + c}",
                             (-110 + 200 * (c + 0.5) / columns, 190, -380 + 260 * (r + 0.5) / rows)))
    body = harvester_body(colour)
    # The cutting volume rides on the spike, so a longer spike cuts a wider swath.
    cutter = obj("Cutter", (0, 0.4, 0.4), components=[
        box_collider((2.8, 1.6, 1.4), trigger=True),
        {"type": "HarvesterCollider", "fields": {"hitPoint": "Hit Point"}},
    ])
    # The header stops at walls like the frame does: a solid box from the frame's front to a little past
    # the blade and the reel (a body may sink into a wall by a step before it is pushed back), riding on
    # the spike so that it widens with it.
    header = obj("Header", (0, 0.35, 0.3), components=[box_collider((2.7, 1.0, 1.6))])
    body[3]["children"] += [cutter, header]
    upgrades = f"ScriptableData/Upgrades/{name}"
    return {"template": {
        "name": name,
        "position": [0, HARVESTER_Y, -6],
        "components": [
            {"type": "RigidBody", "fields": {"mass": 1000, "useGravity": False, "freezeRotation": True}},
            {"type": "HarvesterManager", "fields": {
                "CollectionCenter": "",
                "harvesterController": "",
                "CollectedMaterialsParent": "Collected",
                "harvesterUpgradeData": upgrades,
                # Every part drawn, so that the shop's model on show stands in for the whole machine.
                "Meshes": ["Body", "Cab", "Bin", "Spike/Blade", "Spike/Reel", "Shadow"] +
                          [f"Wheels/Wheel {i}/Tyre" for i in range(4)],
                "boxColliders": ["Frame", "Spike/Header"],
                "arrowPointer": "Sell Pointer",
            }},
            {"type": "HarvesterController", "fields": {
                "rb": "",
                "spikeObject": "Spike",
                "rotationObjects": [f"Wheels/Wheel {i}" for i in range(4)],
            }},
            {"type": "CollectionStack", "fields": {
                "strawberryPositions": [f"Slots/Slot {i}" for i in range(len(slots))],
                "currentIndex": -1,
            }},
            {"type": "SetTruckMeshSize", "fields": {"spikeTransform": "Spike", "harvesterUpgradeData": upgrades}},
            {"type": "ReelSpin", "fields": {"reel": "Spike/Reel"}},
        ],
        "children": body + [
            obj("Frame", (0, 1.0, -1.35), tag="HarvesterFrame", components=[box_collider((2.2, 1.2, 5.7))]),
            obj("Hit Point", (0, 0.6, 0.5)),
            obj("Slots", scale=[0.01, 0.01, 0.01], children=slots),
            obj("Collected", scale=[0.01, 0.01, 0.01]),
            obj("Sell Pointer", (0, 3.5, 0), active=False, components=[{"type": "LookAt"}], children=[
                obj("Arrow", scale=[1.0, 0.35, 1.8], components=[mesh("arrow", [1.0, 0.9, 0.1, 1])]),
            ]),
        ],
    }}


# The collected items, by the names the object pool knows them under. Their size is in world units: the
# pool keeps an item's world pose and size when it lends it to a bin (whose parent is scaled 0.01), so an
# item half a unit across lies in the bin half a unit across.
ITEMS = [
    ("Strawberry", "CollectionStrawberry Animated", "strawberry", [0.86, 0.12, 0.16, 1], 0.5),
    ("DragonFruit", "CollectionDragonFruit Animated", "dragon fruit", [0.90, 0.20, 0.55, 1], 0.55),
    ("Corn", "CollectionCorn Animated", "corn", [0.96, 0.84, 0.25, 1], 0.55),
    ("Pumpkin", "CollectedPumpkin Animated", "pumpkin", [0.93, 0.45, 0.05, 1], 0.7),
]


def item_template(pool_name, kind, colour, size):
    # Stored inactive: copies the pool makes in advance must not arrive on a harvester by themselves.
    # The sphere is a trigger: items lie heaped in the bin and must never shove the harvester about.
    return {"template": {
        "name": pool_name, "active": False, "layer": 9, "scale": [size, size, size],
        "components": [mesh(kind, colour), sphere_collider(0.5, trigger=True, enabled=False),
                       {"type": "AnimateMaterials"}],
    }}


def harvester_model(name, colour):
    return {"template": {
        "name": f"{name} Model",
        "components": [{"type": "SetTruckMeshSize", "fields": {
            "spikeTransform": "Spike", "harvesterUpgradeData": f"ScriptableData/Upgrades/{name}"}}],
        "children": harvester_body(colour),
    }}


def write(root, path, content):
    file = root / (path + ".json")
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(json.dumps(content, indent=1) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--plants", type=int, default=1, metavar="N",
                        help="N times the shipped plants in every field, kept at their size and packed closer "
                             "(N rounded to a square grid per plot); for benchmarks")
    parser.add_argument("--out", type=pathlib.Path, metavar="DIR",
                        help="write a whole asset folder here (a copy of assets/ with the fields made again) "
                             "instead of writing into assets/")
    args = parser.parse_args()
    root = ASSETS
    if args.out:
        root = args.out.resolve()
        if root.exists():
            shutil.rmtree(root)
        shutil.copytree(ASSETS, root)
    rows = round(int(PLOT_SIZE / PLANT_SPACING) * math.sqrt(args.plants))
    for k, level in enumerate(LEVELS):
        write(root, f"Levels/{k}", level_template(k))
        write(root, f"Fields/Farm{k}", field_template(k, level, rows))
    if args.out:
        return  # the rest is the same at any field size
    for name, colour, columns, rows in HARVESTERS:
        write(root, f"Harvesters/{name}", harvester_template(name, colour, columns, rows))
        write(root, f"HarvesterModels/{name}", harvester_model(name, colour))
    for file, pool_name, kind, colour, size in ITEMS:
        write(root, f"Items/{file}", item_template(pool_name, kind, colour, size))


if __name__ == "__main__":
    main()
