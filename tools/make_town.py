#!/usr/bin/env python3
"""make_town: writes assets/scenes/town.json, the town level.

    python3 tools/make_town.py [path]      (default: assets/scenes/town.json)

The town is laid out here as a list of buildings, cover and props so that walls, doors and
roofs stay consistent; the written scene is an ordinary scene file (edit it by hand for small
touches, or here and run again: the output is the same every time). The generator checks that
no building overlaps another, that the start area stays clear and prints a map of the blocks.

Coordinates: metres, X east, Z north, the ground at y = 0; the town spans -60..60 on both axes.
"""
import json
import math
import sys

WALL = 0.4        # wall thickness
DOOR_H = 2.6      # door opening height
START = (0.0, -38.0)
START_CLEAR = 20.0

MATERIALS = {
    "Concrete": "assets/materials/concrete.json",
    "Wood": "assets/materials/wood.json",
    "Metal": "assets/materials/metal.json",
}

footprints = []   # (name, x0, z0, x1, z1) of everything solid, for the checks


def r(v):
    return round(v, 3)


def vec(*v):
    return [r(x) for x in v]


def mesh(scale, material, color=None, mesh_name="primitive:Cube", shadows=True, rotation=None, position=None):
    t = {"scale": vec(*scale)}
    if position:
        t = {"position": vec(*position), **t}
    if rotation:
        t["rotation"] = vec(*rotation)
    c = {"type": "MeshRenderer", "mesh": mesh_name, "material": material}
    if color:
        c["color"] = vec(*color)
    if not shadows:
        c["castShadows"] = False
    return {"name": "Mesh", "transform": t, "components": [c]}


def solid(name, pos, size, surface, material=None, color=None, yaw=0, track=True):
    """A static box: the collider on an unscaled object, the scaled mesh as its child (so bullet
    holes parented to it keep their size)."""
    material = material or MATERIALS[surface]
    t = {"position": vec(*pos)}
    if yaw:
        t["rotation"] = vec(0, yaw, 0)
    if track:
        hx, hz = size[0] / 2, size[2] / 2
        if yaw:
            a = math.radians(yaw)
            hx, hz = abs(math.cos(a)) * hx + abs(math.sin(a)) * hz, abs(math.sin(a)) * hx + abs(math.cos(a)) * hz
        footprints.append((name, pos[0] - hx, pos[2] - hz, pos[0] + hx, pos[2] + hz))
    return {"name": name, "transform": t,
            "components": [{"type": "BoxCollider", "size": vec(*size),
                            "material": {"name": surface, "friction": 0.6}}],
            "children": [mesh(size, material, color)]}


def decor(name, pos, size, color, material="assets/materials/dark_metal.json", mesh_name="primitive:Cube"):
    """Looks only: no collider (window panes, trims)."""
    return {"name": name, "transform": {"position": vec(*pos), "scale": vec(*size)},
            "components": [{"type": "MeshRenderer", "mesh": mesh_name, "material": material,
                            "color": vec(*color), "castShadows": False}]}


def wall_with_openings(name, axis, fixed, a0, a1, h, openings, surface, material, tint, parts):
    """A straight wall along `axis` ('x' or 'z') at `fixed`, from a0 to a1, with door openings
    [(centre, width)] cut to DOOR_H and a lintel above each."""
    cuts = sorted(openings)
    edges = [a0]
    for c, w in cuts:
        edges += [c - w / 2, c + w / 2]
    edges.append(a1)
    for i in range(0, len(edges), 2):
        s, e = edges[i], edges[i + 1]
        if e - s < 0.05:
            continue
        mid, length = (s + e) / 2, e - s
        if axis == "x":
            parts.append(solid(f"{name} {i // 2 + 1}", (mid, h / 2, fixed), (length, h, WALL), surface, material, tint, track=False))
        else:
            parts.append(solid(f"{name} {i // 2 + 1}", (fixed, h / 2, mid), (WALL, h, length), surface, material, tint, track=False))
    for n, (c, w) in enumerate(cuts):
        lh = h - DOOR_H
        if lh <= 0.05:
            continue
        if axis == "x":
            parts.append(solid(f"{name} Lintel {n + 1}", (c, DOOR_H + lh / 2, fixed), (w, lh, WALL), surface, material, tint, track=False))
        else:
            parts.append(solid(f"{name} Lintel {n + 1}", (fixed, DOOR_H + lh / 2, c), (WALL, lh, w), surface, material, tint, track=False))


def building(name, x, z, w, d, h, surface, tint, doors=(), windows=True, roof_tint=None, props=(), comment=None):
    """A rectangular building centred at (x, z), w along X, d along Z, h tall, with door openings
    [(side, offset along the side from its centre, width)] and a flat roof."""
    material = MATERIALS[surface]
    x0, x1, z0, z1 = x - w / 2, x + w / 2, z - d / 2, z + d / 2
    footprints.append((name, x0, z0, x1, z1))
    parts = []
    by_side = {"N": [], "S": [], "E": [], "W": []}
    for side, off, width in doors:
        by_side[side].append(((x if side in "NS" else z) + off, width))
    t = WALL / 2
    wall_with_openings("South Wall", "x", z0 + t, x0, x1, h, by_side["S"], surface, material, tint, parts)
    wall_with_openings("North Wall", "x", z1 - t, x0, x1, h, by_side["N"], surface, material, tint, parts)
    wall_with_openings("West Wall", "z", x0 + t, z0 + WALL, z1 - WALL, h, by_side["W"], surface, material, tint, parts)
    wall_with_openings("East Wall", "z", x1 - t, z0 + WALL, z1 - WALL, h, by_side["E"], surface, material, tint, parts)
    roof_tint = roof_tint or (0.45, 0.3, 0.26)
    parts.append(solid("Roof", (x, h + 0.15, z), (w + 0.6, 0.3, d + 0.6), "Concrete",
                       "assets/materials/concrete.json", roof_tint, track=False))
    if windows:
        # Dark panes on the outside faces, one every 3.5 m, away from the doors.
        pane = (0.12, 0.16, 0.2)
        def clear_of_doors(side, c):
            return all(abs(c - dc) > dw / 2 + 0.9 for dc, dw in by_side[side])
        for side in "NSEW":
            along = w if side in "NS" else d
            n = int((along - 2) // 3.5)
            for i in range(n):
                c = (x if side in "NS" else z) - (n - 1) * 1.75 + i * 3.5
                if not clear_of_doors(side, c):
                    continue
                for floor_y in ([1.7] if h < 5.5 else [1.7, 4.6]):
                    if floor_y + 0.7 > h - 0.3:
                        continue
                    if side == "S":
                        parts.append(decor("Window", (c, floor_y, z0 - 0.03), (1.1, 1.2, 0.06), pane))
                    elif side == "N":
                        parts.append(decor("Window", (c, floor_y, z1 + 0.03), (1.1, 1.2, 0.06), pane))
                    elif side == "W":
                        parts.append(decor("Window", (x0 - 0.03, floor_y, c), (0.06, 1.2, 1.1), pane))
                    else:
                        parts.append(decor("Window", (x1 + 0.03, floor_y, c), (0.06, 1.2, 1.1), pane))
    parts += list(props)
    o = {"name": name, "children": parts}
    if comment:
        o = {"name": name, "comment": comment, "children": parts}
    return o


def crate(name, x, z, size=1.0, yaw=0, stack=1):
    out = []
    for i in range(stack):
        out.append(solid(f"{name}{' ' + str(i + 1) if stack > 1 else ''}", (x, size / 2 + i * size, z), (size, size, size),
                         "Wood", "assets/materials/crate.json", yaw=yaw + i * 17, track=(i == 0)))
    return out


def low_wall(name, x, z, length, yaw=0, surface="Concrete", height=1.1):
    return solid(name, (x, height / 2, z), (length, height, 0.5), surface, yaw=yaw,
                 color=(0.82, 0.8, 0.76) if surface == "Concrete" else None)


def sandbags(name, x, z, length, yaw=0):
    return solid(name, (x, 0.45, z), (length, 0.9, 0.8), "Concrete", "assets/materials/concrete.json",
                 (0.62, 0.55, 0.4), yaw=yaw)


def tree(name, x, z, height=5.5):
    trunk = solid(name + " Trunk", (x, 1.4, z), (0.45, 2.8, 0.45), "Wood", "assets/materials/bark.json")
    crown = {"name": "Crown", "transform": {"position": vec(0, height - 1.4 - 1.2, 0), "scale": vec(3.2, 3.0, 3.2)},
             "components": [{"type": "MeshRenderer", "mesh": "primitive:Sphere", "material": "assets/materials/leaves.json"}]}
    trunk["children"].append(crown)
    return trunk


def lamp(name, x, z):
    post = solid(name, (x, 2.2, z), (0.18, 4.4, 0.18), "Metal", "assets/materials/dark_metal.json")
    post["children"].append({"name": "Lamp", "transform": {"position": vec(0, 2.2, 0), "scale": vec(0.5, 0.25, 0.5)},
                             "components": [{"type": "MeshRenderer", "mesh": "primitive:Cube",
                                             "material": "assets/materials/turret_lamp.json", "castShadows": False}]})
    return post


def point(pid, name, x, z, yaw=0):
    o = {"id": pid, "name": name, "transform": {"position": vec(x, 0, z)}}
    if yaw:
        o["transform"]["rotation"] = vec(0, yaw, 0)
    return o


def soldier(sid, name, x, z, yaw, waypoints=(), strafe=False, comment=None):
    o = {"id": sid, "template": "assets/templates/soldier.json", "name": name,
         "transform": {"position": vec(x, 0, z), "rotation": vec(0, yaw, 0)}}
    over = {"type": "EnemyBehaviour"}
    if waypoints:
        over["PatrollingSettings"] = {"Waypoints": [{"Destination": p, "WaitTime": wt} for p, wt in waypoints]}
    if strafe:
        over["AI_Behaviour"] = {"AttackMotion": "Strafe", "SearchSettings": "Search"}
    if len(over) > 1:
        o["overrides"] = [over]
    if comment:
        o["comment"] = comment
    return o


# ---------------------------------------------------------------- the town

PLASTER = [(0.93, 0.86, 0.72), (0.86, 0.9, 0.92), (0.95, 0.8, 0.7), (0.8, 0.85, 0.75), (0.92, 0.92, 0.88)]
ROOFS = [(0.55, 0.27, 0.2), (0.42, 0.3, 0.26), (0.35, 0.36, 0.4)]


def town_buildings():
    b = []
    # South: a metal warehouse west of the start plaza (open east doors, crates inside) and
    # wooden and concrete houses east of it.
    b.append(building("Warehouse", -41, -41, 24, 16, 6.5, "Metal", (0.75, 0.8, 0.85), doors=[("E", 0, 4.5), ("N", 6, 2)],
                      roof_tint=ROOFS[2], windows=False,
                      props=crate("Warehouse Crate A", -48, -45, 1.2, 10, 2) + crate("Warehouse Crate B", -44, -37, 1.2, 30)
                      + crate("Warehouse Crate C", -36, -44, 1.0, 0, 2) + [low_wall("Warehouse Shelf", -47, -38, 6, 0, "Metal", 1.8)],
                      comment="Interior: enter by the wide east doors from the start plaza or the small north door."))
    b.append(building("Shed", 34, -47, 10, 8, 3.6, "Wood", None, doors=[("W", 0, 1.8)], roof_tint=ROOFS[1],
                      props=crate("Shed Crate", 37, -49, 1.0, 12)))
    b.append(building("Corner House", 47, -32, 12, 10, 4.5, "Concrete", PLASTER[1], doors=[("N", -2, 1.8)], roof_tint=ROOFS[0]))
    # The middle band: houses along the main street, an alley between each pair.
    b.append(building("Baker", -15, -11, 10, 12, 5, "Concrete", PLASTER[0], doors=[("E", 2, 1.8)], roof_tint=ROOFS[0],
                      props=[solid("Baker Counter", (-17.5, 0.5, -11), (1, 1, 6), "Wood")],
                      comment="Interior: a shop counter; the door faces the main street."))
    b.append(building("Timber House", -31, -11, 12, 12, 4.2, "Wood", None, doors=[("N", 0, 1.8)], roof_tint=ROOFS[1]))
    b.append(building("Grey House", -48, -12, 12, 10, 5.5, "Concrete", PLASTER[4], doors=[("N", 3, 1.8)], roof_tint=ROOFS[2]))
    b.append(building("General Store", 15, -11, 10, 12, 5, "Concrete", PLASTER[2], doors=[("W", 0, 5)],
                      roof_tint=ROOFS[0], props=[solid("Store Counter", (17.5, 0.5, -11), (1, 1, 6), "Wood"),
                                                 *crate("Store Crate", 18, -15, 0.9, 20)],
                      comment="Interior: an open shop front onto the main street."))
    b.append(building("Blue House", 30, -11, 10, 12, 4.2, "Wood", (0.6, 0.72, 0.9), doors=[("N", 0, 1.8)], roof_tint=ROOFS[2]))
    b.append(building("Garage", 47, -12, 12, 10, 4, "Metal", (0.85, 0.6, 0.3), doors=[("N", 0, 4)], windows=False, roof_tint=ROOFS[2],
                      props=crate("Garage Crate", 49, -14, 1.2, 5)))
    # Round the square: cafes and houses with their fronts on it.
    b.append(building("Cafe", -25, 21, 10, 8, 4.5, "Wood", (0.95, 0.9, 0.8), doors=[("E", 0, 2.4)], roof_tint=ROOFS[0],
                      props=[solid("Cafe Table", (-24, 0.4, 22), (1.2, 0.8, 1.2), "Wood")],
                      comment="Interior: the cafe opens onto the square."))
    b.append(building("Pharmacy", -25, 0, 10, 7, 5, "Concrete", PLASTER[3], doors=[("E", 0, 1.8)], roof_tint=ROOFS[1]))
    b.append(building("Bank", 25, 21, 10, 8, 6, "Concrete", PLASTER[4], doors=[("W", 0, 2)], roof_tint=ROOFS[2]))
    b.append(building("Tailor", 25, 0, 10, 7, 4.2, "Wood", (0.9, 0.75, 0.65), doors=[("W", 0, 1.8)], roof_tint=ROOFS[0]))
    # West and east streets end at the town wall; houses along them.
    b.append(building("West End House", -47, 0, 14, 8, 4.5, "Concrete", PLASTER[2], doors=[("N", 0, 1.8)], roof_tint=ROOFS[1]))
    b.append(building("West Barn", -46, 22, 14, 10, 5, "Wood", (0.75, 0.45, 0.35), doors=[("S", 0, 3.5)], roof_tint=ROOFS[2],
                      props=crate("Barn Crate", -50, 24, 1.2, 0, 2),
                      comment="Interior: a barn open to the west street."))
    b.append(building("East Workshop", 46, 1, 14, 8, 4, "Metal", (0.7, 0.75, 0.72), doors=[("N", -3, 3)], windows=False,
                      roof_tint=ROOFS[2]))
    b.append(building("East House", 46, 22, 14, 10, 4.5, "Concrete", PLASTER[0], doors=[("S", 2, 1.8)], roof_tint=ROOFS[0]))
    # North: the town hall closes the main street; houses and sheds either side of it.
    b.append(building("Town Hall", 0, 50, 22, 12, 8.5, "Concrete", (0.93, 0.9, 0.84), doors=[("S", 0, 3)], roof_tint=(0.3, 0.32, 0.36),
                      props=[solid(f"Town Hall Column {i + 1}", (-8 + i * 4, 3.2, 43.2), (0.8, 6.4, 0.8), "Concrete",
                                   color=(0.97, 0.95, 0.9)) for i in range(5)]
                      + [solid("Town Hall Portico", (0, 6.6, 43.2), (18, 0.4, 2.6), "Concrete", color=(0.97, 0.95, 0.9))],
                      comment="The landmark at the end of the main street: columns before its door."))
    b.append(building("North West House", -22, 40, 14, 12, 5, "Concrete", PLASTER[1], doors=[("E", 2, 1.8), ("S", -3, 1.8)],
                      roof_tint=ROOFS[0], props=[solid("NW Table", (-24, 0.4, 41), (2, 0.8, 1), "Wood")],
                      comment="Interior: two doors, east to the main street and south to the square's back lane."))
    b.append(building("North West Sheds", -46, 46, 14, 12, 3.5, "Metal", (0.6, 0.66, 0.6), doors=[("E", 0, 3)], windows=False,
                      roof_tint=ROOFS[2]))
    b.append(building("North East House", 22, 40, 14, 12, 4.2, "Wood", (0.85, 0.8, 0.65), doors=[("W", 2, 1.8)], roof_tint=ROOFS[1]))
    b.append(building("North East Barn", 46, 46, 12, 12, 5, "Wood", (0.7, 0.42, 0.32), doors=[("W", 0, 3.5)], roof_tint=ROOFS[2]))
    return b


def cover():
    c = []
    # The square: a fountain with a statue (seen from the whole main street), benches, planters,
    # a market stall and sandbags round the fountain.
    c.append(solid("Fountain Basin", (0, 0.4, 10), (6, 0.8, 6), "Concrete", color=(0.85, 0.85, 0.82)))
    c.append(solid("Statue Plinth", (0, 1.6, 10), (1.6, 1.6, 1.6), "Concrete", color=(0.7, 0.7, 0.68), track=False))
    c.append(solid("Statue", (0, 4.2, 10), (0.9, 3.6, 0.9), "Metal", "assets/materials/metal.json", (0.55, 0.62, 0.5), track=False))
    c.append(sandbags("Sandbags Fountain South", 0, 5.6, 4))
    c.append(sandbags("Sandbags Fountain North", 0, 14.4, 4))
    c.append(low_wall("Planter West", -11, 4, 4, 0))
    c.append(low_wall("Planter East", 11, 16, 4, 0))
    c.append(low_wall("Square Wall NW", -10, 19, 5, 90))
    c.append(low_wall("Square Wall SE", 10, 1, 5, 90))
    c.append(solid("Market Stall", (9, 0.5, 8), (3, 1, 1.4), "Wood", color=(0.9, 0.7, 0.5)))
    c.append(solid("Market Stall Roof", (9, 2.4, 8), (3.4, 0.1, 2), "Wood", color=(0.8, 0.2, 0.15), track=False))
    c.append(solid("Market Stall Post", (9, 1.5, 8.6), (0.1, 1.8, 0.1), "Wood", track=False))
    c += crate("Square Crate", -8, 12, 1.0, 20, 2)
    c += crate("Square Crate Low", -7, 11, 1.0, 5)
    # The main street between the start and the square: parked car wrecks and barricades.
    c.append(solid("Car Wreck South", (-3, 0.75, -14), (1.9, 1.5, 4.2), "Metal", "assets/materials/painted_metal.json", (0.6, 0.2, 0.18)))
    c.append(solid("Car Wreck North", (3.5, 0.75, 30), (1.9, 1.5, 4.2), "Metal", "assets/materials/painted_metal.json", (0.3, 0.4, 0.6),
                   yaw=8))
    c.append(sandbags("Barricade Main", 2, -6, 5))
    # The war memorial at the plaza's north edge breaks the long sight line from the square
    # down to the start, so the first fight begins as the player leaves the plaza.
    c.append(solid("War Memorial", (0, 1.75, -14.5), (4, 3.5, 3), "Concrete", color=(0.72, 0.7, 0.66)))
    c.append(solid("Memorial Obelisk", (0, 5.5, -14.5), (1.2, 4, 1.2), "Concrete", color=(0.78, 0.76, 0.72), track=False))
    c.append(low_wall("Main Street Wall", -4, 36, 4, 0))
    c += crate("Main Crates", 4, 38, 1.0, 10, 2)
    # West and east streets.
    c.append(solid("Container West", (-38, 1.3, 10), (6, 2.6, 2.6), "Metal", "assets/materials/painted_metal.json", (0.3, 0.5, 0.35)))
    c.append(sandbags("Sandbags West", -52, 12, 4, 90))
    c.append(solid("Container East", (37, 1.3, 12), (6, 2.6, 2.6), "Metal", "assets/materials/painted_metal.json"))
    c += crate("East Crates", 52, 9, 1.0, 30, 2)
    # Start plaza edges (outside the clear 20 m): a well and the gate posts.
    c.append(solid("Gate Post West", (-6, 2, -59), (1.2, 4, 1.2), "Concrete", color=(0.8, 0.78, 0.74)))
    c.append(solid("Gate Post East", (6, 2, -59), (1.2, 4, 1.2), "Concrete", color=(0.8, 0.78, 0.74)))
    c.append(low_wall("Plaza Wall West", -22, -26, 6, 90))
    c.append(low_wall("Plaza Wall East", 22, -26, 6, 90))
    # Back lanes and alleys.
    c += crate("Alley Crate West", -23, -18, 1.0, 15)
    c += crate("Alley Crate East", 22.5, -18, 1.0, 40)
    c.append(solid("Dumpster", (-39, 0.7, -4), (2.2, 1.4, 1.3), "Metal", "assets/materials/painted_metal.json", (0.25, 0.4, 0.3)))
    c.append(solid("Dumpster East", (38, 0.7, -3), (2.2, 1.4, 1.3), "Metal", "assets/materials/painted_metal.json", (0.4, 0.3, 0.25)))
    return c


def trees_and_lamps():
    t = [tree("Tree Square NW", -13, 22), tree("Tree Square NE", 13, 22), tree("Tree Square SW", -13, -2),
         tree("Tree Square SE", 13, -2), tree("Tree Plaza West", -30, -30), tree("Tree Plaza East", 28, -36),
         tree("Tree North West", -34, 32), tree("Tree North East", 34, 32)]
    lamps = [lamp(f"Lamp {i + 1}", x, z) for i, (x, z) in enumerate(
        [(-6.5, -16), (6.5, -16), (-6.5, 28), (6.5, 28), (-6.5, 40), (6.5, 40), (-16, 4), (16, 16)])]
    return t + lamps


def boundary():
    h = 3.5
    col = (0.78, 0.74, 0.68)
    walls = [solid("North Wall", (0, h / 2, 60.5), (122, h, 1), "Concrete", color=col),
             solid("West Wall", (-60.5, h / 2, 0), (1, h, 120), "Concrete", color=col),
             solid("East Wall", (60.5, h / 2, 0), (1, h, 120), "Concrete", color=col),
             solid("South Wall West", (-33.25, h / 2, -60.5), (54.5, h, 1), "Concrete", color=col),
             solid("South Wall East", (33.25, h / 2, -60.5), (54.5, h, 1), "Concrete", color=col),
             solid("South Gate", (0, 3.1, -60.5), (12, 0.8, 1), "Concrete", color=col, track=False),
             solid("Gate Bars", (0, 1.35, -60.7), (12, 2.7, 0.2), "Metal", "assets/materials/dark_metal.json", track=False)]
    return walls


def waypoints():
    pts = [
        # Main street: start plaza edge, the square and back.
        ("wp_main_1", "Main 1", -3, -2), ("wp_main_2", "Main 2", -2, 20), ("wp_main_3", "Main 3", 8, 22),
        # Round the square.
        ("wp_sq_1", "Square 1", -12, 0), ("wp_sq_2", "Square 2", -12, 20), ("wp_sq_3", "Square 3", 12, 20), ("wp_sq_4", "Square 4", 12, 0),
        # The west street and its barn.
        ("wp_w_1", "West 1", -20, 10), ("wp_w_2", "West 2", -54, 10), ("wp_w_3", "West 3", -46, 14),
        # North: from the town hall steps to the north-east barn.
        ("wp_n_1", "North 1", 0, 41), ("wp_n_2", "North 2", 34, 40), ("wp_n_3", "North 3", 38, 46),
        # East street.
        ("wp_e_1", "East 1", 20, 10), ("wp_e_2", "East 2", 54, 14),
    ]
    return {"name": "Patrol Routes", "comment": "Waypoints the hand-placed soldiers walk, in loops.",
            "children": [point(i, n, x, z) for i, n, x, z in pts]}


def spawn_points():
    pts = [
        # Wave 1 (two): at the far side of the square, looking south down the main street.
        ("sp_1_1", "Wave 1 A", -5, 24, 180), ("sp_1_2", "Wave 1 B", 6, 25, 180),
        # Wave 2 (three): down the west and east streets and in the north lane.
        ("sp_2_1", "Wave 2 A", -50, 8, 90), ("sp_2_2", "Wave 2 B", 52, 12, 270), ("sp_2_3", "Wave 2 C", -10, 46, 150),
        # Wave 3 (four): round the town hall and the north barns.
        ("sp_3_1", "Wave 3 A", -6, 42, 180), ("sp_3_2", "Wave 3 B", 6, 42, 180), ("sp_3_3", "Wave 3 C", 36, 52, 200),
        ("sp_3_4", "Wave 3 D", -36, 52, 160),
    ]
    return [point(i, n, x, z, yaw) for i, n, x, z, yaw in pts]


def hand_placed():
    return {"name": "Garrison", "comment": "Soldiers placed by hand: patrols, a guard in the warehouse and one that strafes.",
            "children": [
                soldier("s_main", "Soldier Main Street", -2, 20, 180, [("wp_main_1", 3), ("wp_main_2", 1), ("wp_main_3", 2)]),
                soldier("s_square", "Soldier Square", -12, 20, 90, [("wp_sq_1", 1), ("wp_sq_2", 1), ("wp_sq_3", 1), ("wp_sq_4", 1)]),
                soldier("s_west", "Soldier West Street", -24, 10, 270, [("wp_w_1", 2), ("wp_w_2", 3), ("wp_w_3", 2)]),
                soldier("s_north", "Soldier North", 0, 41, 90, [("wp_n_1", 4), ("wp_n_2", 2), ("wp_n_3", 2)]),
                soldier("s_warehouse", "Soldier Warehouse Guard", -42, -41, 0,
                        comment="Stands guard inside the warehouse, looking along it; it hears a fight at the doors."),
                soldier("s_east", "Soldier East Street", 30, 10, 270, [("wp_e_1", 2), ("wp_e_2", 2)], strafe=True,
                        comment="Strafes left and right while it fires."),
            ]}


def check_layout():
    ok = True
    sx, sz = START
    for n, x0, z0, x1, z1 in footprints:
        # The nearest point of the footprint to the start.
        dx = max(x0 - sx, 0, sx - x1)
        dz = max(z0 - sz, 0, sz - z1)
        if math.hypot(dx, dz) < START_CLEAR:
            print(f"error: {n} stands within {START_CLEAR} m of the start", file=sys.stderr)
            ok = False
    solids = [f for f in footprints]
    for i in range(len(solids)):
        for j in range(i + 1, len(solids)):
            a, b = solids[i], solids[j]
            if a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]:
                # Props inside buildings are expected; walls of two buildings crossing are not.
                if not (a[0].split()[0] == b[0].split()[0]):
                    inside = any(s[0] == a[0] or s[0] == b[0] for s in footprints[:0])
                    big = [s for s in (a, b) if (s[3] - s[1]) * (s[4] - s[2]) > 60]
                    small = [s for s in (a, b) if s not in big]
                    if len(big) == 2:
                        print(f"error: {a[0]} overlaps {b[0]}", file=sys.stderr)
                        ok = False
    return ok


def print_map():
    rows = []
    for zi in range(60, -61, -3):
        row = ""
        for xi in range(-60, 61, 2):
            ch = "."
            if math.hypot(xi - START[0], zi - START[1]) < 1.5:
                ch = "P"
            else:
                for n, x0, z0, x1, z1 in footprints:
                    if x0 <= xi <= x1 and z0 <= zi <= z1:
                        ch = "#" if (x1 - x0) * (z1 - z0) > 60 else "o"
                        break
            row += ch
        rows.append(row)
    print("\n".join(rows))


def vehicles():
    """Parked cars on clear stretches of street, and the helicopter's loop over the roofs."""
    def car(template, name, x, y, z, yaw, comment):
        return {"template": f"assets/templates/vehicles/{template}.json", "name": name, "comment": comment,
                "transform": {"position": vec(x, y, z), "rotation": vec(0, yaw, 0)}}
    route = [("heli_sw", "Point South-West", -48, 26, -48), ("heli_se", "Point South-East", 48, 26, -48),
             ("heli_ne", "Point North-East", 48, 30, 48), ("heli_nw", "Point North-West", -48, 28, 48)]
    return [
        car("hatchback", "Hatchback", 5.8, 0.55, -10, 0,
            "On the main street's east side past the memorial, facing north up the street: a clear lane by the "
            "barricade to the square; its driver's door is on the street's middle."),
        car("pickup", "Pickup", -30, 0.8, 7, 90,
            "On the cross street west of the square, facing east toward it along a clear lane."),
        car("hatchback", "Hatchback East", 40, 0.55, 8.5, 270,
            "On the cross street east of the square, facing west toward it."),
        {"name": "Helicopter Route", "comment": "The helicopter's loop over the roofs, 26-30 m up; each point's "
                                                 "time is the leg that ends there.",
         "children": [{"id": i, "name": n, "transform": {"position": vec(x, y, z)}} for i, n, x, y, z in route]},
        {"template": "assets/templates/vehicles/helicopter.json", "name": "Helicopter",
         "overrides": [{"type": "Helicopter", "points": [{"point": i, "moveTime": 16} for i, *_ in route]}]},
    ]


def pickups():
    """Weapons on lit stands, turning and floating, in open ground off the main fights."""
    spots = [("weapon_marksman", "Marksman Rifle", -40, 42, "the north-west yard, where the long sight lines are"),
             ("weapon_pistol", "Pistol", 30, 28, "the east side past the square"),
             ("weapon_rifle", "Rifle", -20, 4, "the west cross street: a rifle's rounds for the rifle in hand")]
    children = []
    for template, name, x, z, where in spots:
        children.append({"template": f"assets/templates/{template}.json", "name": name, "comment": where,
                         "transform": {"position": vec(x, 1.1, z)}})
        children.append({"name": "Stand", "transform": {"position": vec(x, 0.04, z), "scale": [1.1, 0.08, 1.1]},
                         "components": [{"type": "MeshRenderer", "mesh": "primitive:Cylinder",
                                         "material": "assets/materials/pickup_stand.json"}]})
    return {"name": "Weapon Pick-Ups", "children": children}


def scene():
    with open("assets/scenes/sandbox.json") as f:
        sandbox = json.load(f)
    rig = next(o for o in sandbox["objects"] if o.get("id") == "rig")
    player = json.loads(json.dumps(next(o for o in sandbox["objects"] if o.get("id") == "player")))
    player["transform"] = {"position": vec(START[0], 0, START[1])}
    player["comment"] = ("At the south gate facing north up the main street, with 20 m clear all round. The body turns "
                         "toward a point far along the view and the scoped weapons hang on the rig's weapon view.")
    rig = json.loads(json.dumps(rig))
    rig["transform"] = {"position": vec(START[0], 0, START[1])}
    level = {"name": "Town", "children": [
        {"name": "Ground", "components": [{"type": "BoxCollider", "size": [200, 1, 200], "center": [0, -0.5, 0],
                                            "material": {"name": "Grass", "friction": 0.6}}],
         "children": [mesh((20, 1, 20), "assets/materials/ground.json", shadows=False, mesh_name="primitive:Plane")]},
        {"name": "Streets", "comment": "Paving: looks only, laid a centimetre over the ground.",
         "children": [decor("Main Street", (0, 0.01, 2), (14, 0.02, 116), (0.42, 0.4, 0.38), "assets/materials/concrete.json"),
                      decor("Cross Street", (0, 0.012, 10), (116, 0.02, 10), (0.42, 0.4, 0.38), "assets/materials/concrete.json"),
                      decor("Square", (0, 0.014, 10), (34, 0.02, 30), (0.62, 0.58, 0.52), "assets/materials/concrete.json"),
                      decor("Plaza", (0, 0.011, -40), (40, 0.02, 38), (0.55, 0.52, 0.47), "assets/materials/concrete.json")]},
        {"name": "Buildings", "children": town_buildings()},
        {"name": "Cover", "children": cover()},
        {"name": "Trees and Lamps", "children": trees_and_lamps()},
        {"name": "Boundary", "children": boundary()},
    ]}
    objects = [
        {"name": "GameManager", "components": [{"type": "GameManager"}]},
        {"name": "DesktopInput", "components": [{"type": "DesktopInput"}]},
        {"name": "Environment", "components": [
            {"type": "RenderSettings", "ambientLight": [0.7, 0.71, 0.76, 1], "fog": True, "fogStart": 60, "fogEnd": 220,
             "fogColor": [0.74, 0.78, 0.84, 1]},
            {"type": "Sky", "cloudCover": 0.35},
            {"type": "NavMeshSurface", "settings": {"agentRadius": 0.45, "agentHeight": 1.9}}]},
        {"name": "Sun", "transform": {"rotation": [52, -38, 0]},
         "components": [{"type": "Light", "intensity": 0.9, "shadows": "Soft", "shadowDistance": 70, "shadowStrength": 0.75}]},
        rig,
        player,
        level,
        waypoints(),
        {"name": "Spawn Points", "comment": "Where the waves come in; each point's rotation is the new soldier's facing.",
         "children": spawn_points()},
        hand_placed(),
        {"name": "Waves", "components": [{"type": "EnemyGenerator", "generationWaves": [
            {"enemyTemplate": "assets/templates/soldier.json", "spawnPoints": ["sp_1_1", "sp_1_2"]},
            {"enemyTemplate": "assets/templates/soldier.json", "spawnPoints": ["sp_2_1", "sp_2_2", "sp_2_3"]},
            {"enemyTemplate": "assets/templates/soldier.json", "spawnPoints": ["sp_3_1", "sp_3_2", "sp_3_3", "sp_3_4"]}]}]},
        {"name": "Objective", "comment": "Cleared once every wave is out and no soldier lives: the cleared panel shows.",
         "components": [{"type": "ClearObjective"}]},
        {"name": "Soldier Debug View", "comment": "F3 draws each soldier's view cone, hearing ring and line of sight.",
         "components": [{"type": "EnemyDebugDraw", "visible": False}]},
        *vehicles(),
        pickups(),
        {"template": "assets/templates/hud/player_canvas.json"},
    ]
    return {"comment": ("The town: a walled block of about 120 x 120 m. The player starts at the south gate, (0, 0, -38), "
                        "facing north up the main street with nothing within 20 m (docs/levels.md). The main street runs "
                        "north past houses and shops to the square with its fountain, and on to the town hall; streets "
                        "lead west and east from the square. Soldiers patrol, guard and come in three waves."),
            "objects": objects}


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "assets/scenes/town.json"
    s = scene()
    if not check_layout():
        sys.exit(1)
    print_map()
    with open(path, "w") as f:
        f.write(json.dumps(s, indent=1) + "\n")
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
