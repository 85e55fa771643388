#!/usr/bin/env python3
"""Writes part and assembly documents the way another program would, from
the documents' byte layouts alone, and an expectations file that says what a
reader must restore from each.

Nothing here comes from the library: the archive writer, the records, the
compressed node forms (blocks, zlib chains, implode literals), the compound
file (the published format, versions 3 and 4) and the zip container are
written out below; only the zip container's record signatures are the
library's own (see CONTAINER_SIGNATURE). The test host
(tests/interop/interop_test.cpp) opens every document through the installed
headers and compares what it restores with the expectations;
check_history.py does the same for what the command-line host prints.

Expectations, one per line, in blocks from "document" to "end": the file,
its array form (narrow: 4-byte elements; wide: 12-byte points and 8-byte
u, v pairs), the result, the kind and the file version; then what the
document, its camera, its save history, its parts, bodies, faces, edges,
visual properties, texture coordinates and components must show.

usage: write_documents.py <output folder>
"""

import math
import os
import struct
import sys
import zlib


# --- archive object stream -------------------------------------------------

class Archive:
    """Little-endian primitives, counts, strings, time values and the class
    and object tags with their one shared index numbering."""

    def __init__(self):
        self.out = bytearray()
        self.next_index = 1
        self.class_index = {}

    def byte(self, v): self.out += struct.pack('<B', v)
    def word(self, v): self.out += struct.pack('<H', v)
    def dword(self, v): self.out += struct.pack('<I', v & 0xFFFFFFFF)
    def long(self, v): self.out += struct.pack('<i', v)
    def double(self, v): self.out += struct.pack('<d', v)
    def floats(self, vs): self.out += struct.pack('<%df' % len(vs), *vs)
    def raw(self, b): self.out += b

    def count(self, n):
        if n < 0xFFFF:
            self.word(n)
        else:
            self.word(0xFFFF)
            self.dword(n)

    def string(self, text, wide=True):
        """The shortest form: wide text behind FF FE FF, narrow (ASCII) text
        with its length alone."""
        if wide:
            self.byte(0xFF)
            self.word(0xFFFE)
            data = text.encode('utf-16-le')
            n = len(text)
        else:
            data = text.encode('ascii')
            n = len(data)
        if n < 0xFF:
            self.byte(n)
        elif n < 0xFFFE:
            self.byte(0xFF)
            self.word(n)
        else:
            self.byte(0xFF)
            self.word(0xFFFF)
            self.dword(n)
        self.raw(data)

    # A writer may store a time that fits in 32 bits as the DWORD alone.
    short_times = False

    def time(self, seconds):
        if self.short_times:
            self.long(seconds)
            return
        self.dword(0x8000000A)
        self.out += struct.pack('<q', seconds)

    def null(self):
        self.word(0)

    def ref(self, index):
        """An object written before."""
        if index < 0x7FFF:
            self.word(index)
        else:
            self.word(0x7FFF)
            self.dword(index)

    def new_object(self, class_name, schema=1):
        """The class tag of a new object; returns the object's index. The
        caller then writes the object's fields."""
        if class_name in self.class_index:
            ci = self.class_index[class_name]
            if ci < 0x7FFF:
                self.word(0x8000 | ci)
            else:
                self.word(0x7FFF)
                self.dword(0x80000000 | ci)
        else:
            self.word(0xFFFF)
            self.word(schema & 0xFFFF)
            name = class_name.encode('ascii')
            self.word(len(name))
            self.raw(name)
            self.class_index[class_name] = self.next_index
            self.next_index += 1
        index = self.next_index
        self.next_index += 1
        return index

    def bytes(self):
        return bytes(self.out)


# --- geometry ----------------------------------------------------------------

IDENTITY = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def write_xform(ar, matrix=IDENTITY, translation=(0.0, 0.0, 0.0), scale=1.0, has_matrix=True):
    ar.byte(1 if has_matrix else 0)
    if has_matrix:
        for row in matrix:
            for v in row:
                ar.double(v)
    for v in translation:
        ar.double(v)
    ar.double(scale)
    ar.byte(0)


def write_box(ar, low, high):
    centre = [(a + b) / 2 for a, b in zip(low, high)]
    radius = math.dist(low, high) / 2
    for v in centre + list(high) + list(low) + [radius]:
        ar.double(v)


def row_matrix(matrix, translation, scale=1.0):
    """The 4 x 4 row-vector matrix of a transform: p' = [p, 1] x A."""
    a = [[matrix[i][j] * scale for j in range(3)] + [0.0] for i in range(3)]
    a.append(list(translation) + [1.0])
    return a


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def rigid_inverse(matrix, translation):
    t = [[matrix[j][i] for j in range(3)] for i in range(3)]
    tt = [-sum(translation[k] * t[k][j] for k in range(3)) for j in range(3)]
    return row_matrix(t, tt)


def gl_data(a):
    """Column-major for column vectors, which is A row by row."""
    return [a[i][j] for i in range(4) for j in range(4)]


ROT_Z_90 = ((0.0, 1.0, 0.0), (-1.0, 0.0, 0.0), (0.0, 0.0, 1.0))


# --- dynamic arrays ----------------------------------------------------------

def write_array(ar, element_size, data, step=16, mode=1):
    """data: the element bytes; None writes no array."""
    if data is None:
        ar.dword(0)
        return
    assert len(data) % element_size == 0
    ar.dword(element_size)
    ar.dword(step)
    ar.dword(mode)
    ar.dword(len(data) // element_size)
    ar.raw(data)


def int_bytes(values): return struct.pack('<%di' % len(values), *values)
def float_bytes(values): return struct.pack('<%df' % len(values), *values)


# --- visual properties and their material ------------------------------------

class Texture:
    """How an image lies on a material: the part the texture transform of
    the reader API reads."""

    def __init__(self, scale, angle, trans):
        self.scale = scale            # u, v
        self.angle = angle            # degrees
        self.trans = trans            # x, y


class Appearance:
    """A mapping mode with its directions, centre and face width, and the
    second material colour."""

    def __init__(self, mode, u_dir, v_dir, centre, width, color2):
        self.mode = mode
        self.u_dir = u_dir
        self.v_dir = v_dir
        self.centre = centre
        self.width = width
        self.color2 = color2


class VisProps:
    """A face colour (0x00BBGGRR) and a material of six factors, with a
    texture and an appearance or not."""

    def __init__(self, color, factors, addin_only=False, texture=None, appearance=None):
        self.color = color
        self.factors = factors        # ambient, diffuse, specular, shininess, transparency, emission
        self.addin_only = addin_only  # valid only for an add-in, not for light-weight rendering
        self.texture = texture
        self.appearance = appearance

    def reset(self):
        return min(self.factors) < 0.0

    def restored_factors(self):
        """A negative factor resets the whole material to its defaults."""
        if self.reset():
            return (1.0, 1.0, 1.0, 0.3125, 0.0, 0.0)
        return self.factors

    def restored_texture(self, v):
        """The reset deletes the texture and the appearance read before it."""
        return self.texture if v >= 2360 and not self.reset() else None

    def restored_appearance(self, v):
        return self.appearance if v >= 3870 and not self.reset() else None

    def seen(self, v):
        """Whether the reader API hands the properties out at version v."""
        return not (self.addin_only and v >= 2900)


def write_texture(ar, v, t):
    for d in t.scale:
        ar.double(d)
    for d in (0.0, 1.0, 0.0, 1.0):                    # ranges
        ar.double(d)
    for d in (1.0, 0.0, 0.0, 0.0, 1.0, 0.0):          # directions
        ar.double(d)
    ar.double(t.angle)
    ar.string('C:\\Program\\data\\graphics\\wood.png')
    ar.word(0xFFFF)                                   # render mode -1
    ar.long(1)
    if v >= 3870:
        ar.double(t.trans[0])
        ar.double(t.trans[1])


def write_appearance(ar, v, a):
    ar.long(77)                                       # material property id, low and high
    ar.long(0)
    ar.string('texture')
    ar.byte(a.mode)
    ar.dword(a.color2)
    ar.floats(list(a.u_dir) + list(a.v_dir) + list(a.centre))
    ar.floats([a.width])
    if v >= 4178:
        ar.long(-1)
        ar.floats([0.5])
    if v >= 4258:
        ar.floats([0.0])
    if v >= 4288:
        ar.floats([0.1, 0.2, 0.3])
        ar.long(0)
    if v >= 4453:
        ar.floats([0.0, 0.0])
        ar.string('D:\\Host\\DATA\\Graphics\\oak.png')
        ar.dword(0xFFFFFF)
        ar.floats([0.0, 1.5])
        ar.string('')
        ar.floats([0.02, 0.005, 0.0])
        ar.long(0x41)
    if v >= 4474:
        ar.floats([0.0])
        ar.long(0)
        ar.floats([1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0])
    if v >= 4511:
        ar.floats([1.0, 90.0])
    if v >= 4525:
        ar.floats([1.0])
    if v >= 5142:
        ar.floats([-1.0, -1.0])
    if v >= 5154:
        ar.string('lxp')
    if v >= 5219:
        ar.floats([0.0])


def write_material(ar, v, factors, texture=None, appearance=None):
    ar.string('Steel')
    ar.string('Metal|Steel|3')
    for f in factors[:4]:
        ar.double(f)
    if v >= 371:
        ar.double(factors[4])
        ar.double(factors[5])
    if v >= 2360:
        ar.long(1 if texture else 0)
        if texture:
            write_texture(ar, v, texture)
    if v >= 2389:
        for switch in (1, 0, 1, 1, 1):
            ar.long(switch)
    if v >= 2566:
        ar.string('metals')
    if v >= 3508:
        ar.long(1)
    if v >= 3870:
        ar.long(1 if appearance else 0)
        if appearance:
            write_appearance(ar, v, appearance)
    ar.dword(2)                                       # user values: a number and a text
    ar.dword(0)
    ar.dword(42)
    ar.dword(2)
    ar.string('finish')


def write_decals(ar, v, n):
    """n decals: a planar image with a colour mask over two faces."""
    ar.long(n)
    for _ in range(n):
        ar.byte(4)
        ar.floats([1, 0, 0, 0, 1, 0, 0.5, 0.5, 0, 2.0])
        ar.string('mask.png')
        ar.byte(1)
        ar.long(0)
        ar.long(2)
        ar.dword(0x00FFFFFF)
        ar.dword(0)
        write_texture(ar, v, WOOD)
        write_material(ar, v, (0.5, 0.5, 0.5, 0.5, 0.0, 0.0), WOOD,
                       Appearance(4, (1, 0, 0), (0, 1, 0), (0, 0, 0), 1.0, 0x00123456))
        ar.long(2)
        for face_id in (0, 1):
            ar.long(face_id)
            ar.floats([0.1, 0.2, 0.3])
            if v >= 4828:
                ar.floats([0.4, 0.5, 0.6])
                ar.long(9)
        if v >= 4504:
            ar.long(1)
        if v >= 4540:
            ar.long(3)
        if v >= 7103:
            ar.floats([0.0, 0.25])


def write_visprops(ar, v, vp):
    """A new object the first time, a back reference afterwards."""
    if vp is None:
        ar.null()
        return
    seen = ar.__dict__.setdefault('objects', {})
    if id(vp) in seen:
        ar.ref(seen[id(vp)])
        return
    seen[id(vp)] = ar.new_object('moVisualProperties_c')
    ar.dword(vp.color)
    if v >= 212:
        ar.dword(0x000000FF)                          # wire colour
    ar.dword(0x00C0C0C0)                              # hidden-line colour
    write_material(ar, v, vp.factors, vp.texture, vp.appearance)
    if v >= 2860:
        ar.string('t1')
        ar.long(1 if vp.addin_only else 0)
    if v >= 2900:
        ar.long(0 if vp.addin_only else 1)
    if v >= 2902:
        ar.string('t2')
    if v >= 3506:
        ar.long(0)
    if 3669 <= v < 4178:
        ar.long(0)
    elif v >= 4178:
        ar.long(0)
    if v >= 5196:
        ar.long(-1)


def write_visprops_map(ar, v, entries):
    """entries: (key, properties) pairs, from 4271; below it one object."""
    ar.long(len(entries))
    for key, vp in entries:
        ar.long(key)
        write_visprops(ar, v, vp)


def vp_expectation(where, key, vp, v):
    if vp is None or not vp.seen(v):
        return 'vp %s %d none' % (where, key)
    c = vp.restored_appearance(v).color2 if vp.restored_appearance(v) else vp.color
    return 'vp %s %d %d %d %d %s' % (where, key, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF,
                                     ' '.join(repr(f) for f in vp.restored_factors()))


# --- a face, a body, a part --------------------------------------------------

class Face:
    def __init__(self, strips, vertices, normals, uv=None, flag=0, analytic=None, codes=None):
        self.vizprops = []            # (display-state key, VisProps) pairs
        self.strips = strips          # strip lengths
        self.codes = codes            # per strip: its type code, then one code per side
        self.vertices = vertices      # flat x, y, z
        self.normals = normals
        self.uv = uv                  # flat u, v or None
        self.flag = flag
        self.analytic = analytic      # 'plane' or 'cylinder' or None


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


TRIANGLE_STRIP, POLYGON = 2024, 2016


def square_face(z, flag=0, uv=True, analytic=None, codes=None):
    """One triangle strip of four vertices; its sides are (0,1), (0,2),
    (1,2), (1,3), (2,3)."""
    verts = [0, 0, z, 1, 0, z, 0, 1, z, 1, 1, z]
    norms = [0, 0, 1] * 4
    return Face([4], [float(v) for v in verts], [float(v) for v in norms],
                [0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0] if uv else None, flag, analytic,
                [[TRIANGLE_STRIP] + codes] if codes else None)


def fan_face():
    """Two strips, a triangle and a quad, with odd coordinates."""
    verts = [0.5, 0.25, 0.125, 1.5, 0.25, 0.125, 0.5, 1.75, 0.125,
             2.0, 0.0, -1.0, 3.0, 0.0, -1.0, 2.0, 1.0, -1.0, 3.0, 1.0, -1.0]
    norms = [0.0, 0.0, -1.0] * 7
    uv = [0.1 * i for i in range(14)]
    # The triangle's sides (0,1) and (1,2) carry code 8; all four sides of
    # the polygon code 9, the first being its closing side (3,0).
    return Face([3, 4], verts, norms, uv, 1, 'cylinder',
                [[TRIANGLE_STRIP, 8, 0, 8], [POLYGON, 9, 9, 9, 9]])


def generated(seed, n):
    """n floats that compress poorly, each exact in single precision; the
    test host makes the same ones."""
    x = seed
    out = []
    for _ in range(n):
        x = (1103515245 * x + 12345) % (1 << 31)
        out.append((x >> 8) / float(1 << 23) - 0.5)
    return out


def big_face(n):
    """Three strips over n vertices: display lists of more than one
    compressed block and streams of many sectors."""
    face = Face([n // 3] * 3, generated(1, 3 * n), generated(2, 3 * n))
    face.generated = (1, 2)
    return face


def write_analytic(ar, kind):
    """A surface record with one curve record in its edge list."""
    if kind == 'plane':
        ar.new_object('gcFCPlane_c')
    else:
        ar.new_object('gcFCCylinder_c')
    ar.count(1)  # edges, an object list
    ar.new_object('gcFCLine_c')
    for v in (0.0, 0.0, 0.0, 1.0, 0.0, 0.0):  # start, end
        ar.double(v)
    ar.long(7)
    write_box(ar, (0.0, 0.0, 0.0), (1.0, 0.0, 0.0))
    ar.long(0)
    for v in (0.0, 0.0, 0.0, 1.0, 0.0, 0.0):  # point, direction
        ar.double(v)
    if kind == 'plane':
        for v in (0.0, 0.0, 0.0, 0.0, 0.0, 1.0):
            ar.double(v)
    else:
        for v in (0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.5, 0.0):
            ar.double(v)


def write_face_record(ar, v, face, wide, step, mode):
    n = len(face.vertices) // 3
    ar.long(0)                                        # value1
    ar.long(len(face.strips))
    write_array(ar, 4, int_bytes(face.strips), step, mode)
    esize = 12 if wide else 4
    write_array(ar, esize, float_bytes(face.vertices), step, mode)
    write_array(ar, esize, float_bytes(face.normals), step, mode)
    if v >= 990:
        if face.codes:
            write_array(ar, 4, int_bytes([c for run in face.codes for c in run]))
            write_array(ar, 4, int_bytes([len(run) for run in face.codes]))
        else:
            write_array(ar, 4, None)
            write_array(ar, 4, None)
        if v >= 1332:
            write_array(ar, 1, b'\x05\x06')           # byteFlags
    if 1254 <= v < 2673:
        write_array(ar, 4, int_bytes([9]))            # legacy arrays
        write_array(ar, 4, None)
    if v >= 817:
        ar.long(1)                                    # samples as floats
        ar.long(2)
        ar.floats([0.25, 0.75])
    else:
        write_array(ar, 20, None)
    ar.long(0)                                        # value2
    ar.long(0)                                        # value3
    write_box(ar, face.vertices[0:3], face.vertices[-3:])
    if v < 4458:
        ar.double(0.5)
    if 1182 <= v < 2012:
        ar.long(3)                                    # read and dropped
    if v >= 1254:
        ar.long(face.flag)
    if 1276 <= v < 3182:
        write_array(ar, 8, b'\x01' * 16)              # read and dropped
    if v >= 1674:
        ar.long(0)
    if v >= 2090:
        ar.dword(0x11223344)
    if v >= 2107:
        ar.long(0)
        ar.long(1)
        ar.dword(0)
        ar.dword(1)
        ar.dword(2)
        ar.dword(3)
    if v >= 2305:
        if face.uv is not None:
            ar.long(1)
            write_array(ar, 8 if wide else 4, float_bytes(face.uv), step, mode)
        else:
            ar.long(0)
        ar.long(1)                                    # arrays B and C
        write_array(ar, 4, int_bytes([1, 2]))
        write_array(ar, 4, None)
    if v >= 4249:
        ar.long(0)
    if v >= 2407:
        ar.long(1)                                    # a sub-record with axes
        ar.long(1)
        ar.long(2)
        write_array(ar, 4, None)
        write_array(ar, 4, int_bytes([4]))
        ar.long(3)
        write_array(ar, 4, None)
        write_array(ar, 4, None)
        write_array(ar, 4, None)
        if v >= 2418:
            ar.long(1)
            for d in (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0):
                ar.double(d)
    if 2597 <= v < 3196:
        if face.analytic:
            write_analytic(ar, face.analytic)
        else:
            ar.null()
    if v >= 7204:
        write_array(ar, 4, None)
    del n


def write_face(ar, v, face, wide, step, mode):
    ar.new_object('uoTempFaceTessData_c')
    write_face_record(ar, v, face, wide, step, mode)
    if v >= 4271:
        write_visprops_map(ar, v, face.vizprops)
    else:
        write_visprops(ar, v, face.vizprops[0][1] if face.vizprops else None)
    if v >= 4056:
        ar.long(0)
    if v >= 4477:
        ar.long(-1)
    if v >= 4611:
        ar.long(1)
        ar.long(-1)
        ar.long(0)
    if v >= 5121:
        ar.long(0)


def write_body(ar, v, body, wide, step, mode):
    ar.new_object('uoTempBodyTessData_c')
    # A null element after the first face: the reader skips it.
    ar.count(len(body['faces']) + (1 if body.get('null_face') else 0))
    for i, face in enumerate(body['faces']):
        write_face(ar, v, face, wide, step, mode)
        if i == 0 and body.get('null_face'):
            ar.null()
    if v >= 1287:
        ar.long(body['flag'])
    if v >= 2091:
        ar.long(-1)
    if v >= 2131:
        ar.long(0)
    props = body.get('vizprops', [])
    if 2891 <= v < 4271:
        write_visprops(ar, v, props[0][1] if props else None)
    elif 4271 <= v < 4342:
        write_visprops_map(ar, v, props)
    elif v >= 4342:
        ar.long(len(props))
        for key, vp in props:
            ar.long(key)
            ar.new_object('uoBodyPropInfo_c')
            write_visprops(ar, v, vp)
            ar.long(1)
            ar.long(3)
            ar.long(1)
            ar.long(1)
    if v >= 4056:
        write_decals(ar, v, 1)


def write_part_tess(ar, v, bodies, wide, step, mode, states=()):
    """The part tessellation's own fields, after its class tag if any;
    states: its (display-state key, VisProps) pairs."""
    ar.count(len(bodies))
    for body in bodies:
        write_body(ar, v, body, wide, step, mode)
    if 998 <= v < 4271:
        write_visprops(ar, v, states[0][1] if states else None)
    elif v >= 4271:
        write_visprops_map(ar, v, states)
    if v >= 1271:
        ar.time(1700000000)
    if v >= 2131:
        ar.long(2)
        ar.raw(int_bytes([1, 2, 3, 4]))
    if v >= 4056:
        write_decals(ar, v, 2)
    if v >= 4336:
        ar.long(PART_STATE_KEY)
    if v >= 4862:
        ar.long(0)


# --- display lists -----------------------------------------------------------

def write_oriented_point(ar):
    for d in (1.0, 2.0, 3.0, 0.0, 0.0, 1.0, 0.5):
        ar.double(d)
    ar.dword(9)


# The view transforms of the two display-list sets; the last set's give the
# camera.
ROT_X_90 = ((1.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.0, -1.0, 0.0))
SETS = [(IDENTITY, IDENTITY), (ROT_X_90, ROT_Z_90)]
BOX = ((0.0, 0.0, -1.0), (3.0, 1.75, 1.0))


# Writes a set's display-item list in place of the two items without a
# record: (archive, version, set index); write_drawings.py uses it.
SET_ITEMS = None


def write_set(ar, v, transforms, index):
    ar.dword(0)
    write_xform(ar, transforms[0])
    write_xform(ar, transforms[1])
    if v >= 2999:
        ar.string('set %d' % index)
    ar.dword(0)
    ar.dword(3)                                       # set value
    if v >= 2375:
        ar.dword(5)                                   # set flag
    if index == 0:                                    # the set object, of any class
        ar.new_object('su_CDWordArray')
        ar.count(2)
        ar.dword(7)
        ar.dword(8)
    else:
        ar.null()
    if v >= 773 and SET_ITEMS:
        SET_ITEMS(ar, v, index)
    elif v >= 773:                                    # display items of kinds without a record
        ar.count(2)
        for kind in (17, 40):
            ar.dword(0)
            ar.dword(kind)


def write_splitter(ar, v, rows, columns):
    for w in (rows, columns, 0, 0, 0, 0, 0, 0):
        ar.word(w)
    for pane in range(rows * columns):
        write_xform(ar, ROT_Z_90 if pane else IDENTITY, (pane, 0.0, 0.0))
        write_xform(ar)
        ar.word(pane)
        if v >= 1117:
            ar.word(0xFFFF)
        if v >= 438:
            ar.double(0.5)
        if v >= 3035:
            ar.string('pane %d' % pane)


def write_model_environment(ar, v):
    """The window environment: two panes side by side, then one."""
    ar.new_object('uiUserModelEnv_c')
    ar.string('Window 1')
    write_splitter(ar, v, 1, 2)
    if v >= 904:
        ar.dword(1)
        ar.dword(2)
    if v >= 1301:
        write_splitter(ar, v, 1, 1)
    if v >= 2278:
        ar.dword(3)
        ar.dword(4)
    if v >= 3926:
        ar.dword(5)


def write_line_fonts(ar, v):
    """Three line fonts; the second leaves its line type to the default of
    its kind."""
    ar.new_object('uiLineFontMgr_c')
    fonts = (('Visible', 'CONTINUOUS', 1, -1.0), ('Hidden', '', 0, -1.0), ('Section', 'HIDDEN', 10, 0.0005))
    ar.word(len(fonts))
    for key, name, weight, width in fonts:
        ar.string(key)
        ar.new_object('uiLFConfig_c')
        ar.string(name)
        ar.word(weight)
        if v >= 3905:
            ar.floats([width])
        if v >= 3231:
            ar.word(7)


def write_display_lists_head(ar, v, present=True, has_model=True):
    if not present:
        ar.dword(0)
        return
    ar.dword(1)                                       # present
    ar.dword(len(SETS))
    write_box(ar, *BOX)
    if v >= 4043:
        ar.double(1.0)
    write_model_environment(ar, v)
    if v >= 767:
        write_line_fonts(ar, v)
    if v >= 3229:
        write_xform(ar)
    if v >= 7144:                                     # list A, one record
        ar.dword(1)
        ar.string('A1')
        write_xform(ar)
        write_xform(ar)
        ar.string('text')
        if v >= 7157:
            ar.dword(1)
            write_oriented_point(ar)
    if v >= 7191:                                     # list B, one record with a picture
        ar.dword(1)
        ar.string('B1')
        write_xform(ar)
        write_xform(ar)
        ar.string('')
        if v >= 7199:
            ar.long(2)
            ar.long(2)
            ar.long(4)
            ar.word(1)
            ar.word(16)
            ar.raw(bytes(range(8)))
        if v >= 7235:
            ar.string('tag')
            ar.dword(0)
    if v >= 7226:                                     # list C, one record
        ar.dword(1)
        ar.string('C1')
        ar.dword(1)
        ar.dword(2)
        ar.dword(3)
        if v >= 7233:
            ar.dword(4)
        ar.string('tag2')
        write_xform(ar)
        write_xform(ar)
        ar.string('')
        ar.dword(0)
    for i, transforms in enumerate(SETS):
        write_set(ar, v, transforms, i)
    if not has_model:
        ar.dword(0)
        return
    ar.dword(1)                                       # has model
    if v == 8000:
        # An object array of 70000 entries (its count takes the DWORD form):
        # 33000 empty DWORD arrays, then nulls. Every index from here on is
        # past 0x7FFF, so tags and back references take their DWORD forms.
        ar.dword(1)
        ar.count(70000)
        for _ in range(33000):
            ar.new_object('su_CDWordArray')
            ar.count(0)
        ar.raw(b'\0\0' * (70000 - 33000))
        assert ar.next_index > 0x7FFF
    else:
        ar.dword(0)                                   # no object array
    ar.null()                                         # visual properties


PICTURE_STREAM = 'Picture_0'
WALL_PROPS = VisProps(0x00C0FFEE, (0.5, 0.5, 0.5, 0.5, 0.0, 0.0))


def write_wall(ar, v, kind):
    """A wall of kind 1 (rectangle), 2 (circle) or 3 (sphere)."""
    if v < 4479:
        ar.null()                                     # no legacy material
    ar.long(1)
    if v >= 3909:
        ar.long(0)
    if v >= 4479:
        write_visprops(ar, v, WALL_PROPS)
        ar.long(0)
    if kind == 1:
        ar.floats([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0])
        ar.floats([0, 1, 0, 0, 1, 0])
    elif kind == 2 and v >= 6184:
        ar.floats([0.5, 0.5, 0.0])
        ar.double(2.0)
        if v >= 6210:
            ar.double(0.0)
    elif kind == 3 and v >= 6184:
        for d in (0.0, 0.0, 0.0, 5.0):
            ar.double(d)


def write_scene(ar, v, kind):
    ar.new_object('moNodeName_c')
    ar.string('Scene')
    ar.long(0)
    ar.long(0)
    ar.dword(0)
    if v >= 5179:
        ar.long(0)
    ar.long(0)
    ar.dword(0)
    ar.dword(0)
    ar.null()                                         # no scene data
    walls = [1, 2] if kind == 1 else [3]
    ar.dword(len(walls))
    for key, wall in enumerate(walls):
        if v >= 3576:
            ar.dword(key * 10)
        ar.long(wall)
        write_wall(ar, v, wall)
    write_box(ar, (-1.0, -1.0, -1.0), (4.0, 3.0, 2.0))
    ar.long(0)
    write_xform(ar)
    ar.null()
    ar.long(2)
    ar.double(0.0)
    ar.long(0)
    ar.double(0.0)
    ar.double(0.0)
    ar.long(0)
    ar.floats([0.25])
    ar.long(1)
    if v >= 3666:
        ar.long(0)
    if v >= 3898:
        ar.long(0)
    if v >= 4626:
        ar.long(0)
    if v >= 6184:
        ar.long(0)
        ar.double(10.0)
    if v >= 6210:
        ar.double(0.0)
    if v >= 6239:
        ar.long(0)
    if v >= 6253:
        write_xform(ar)


def write_sketch_picture(ar, v):
    """A picture of 2 x 1 pixels whose pixels lie in a stream of their own,
    with the sketch-entity data in front of it."""
    ar.new_object('moSketchBitmap_c')
    if v >= 1904:
        ar.new_object('moNodeName_c')
        ar.string('Sketch1')
        ar.raw(int_bytes([1, 2, 3]))
        if v >= 5179:
            ar.long(0)
        if v >= 3197:
            ar.long(0)
        ar.dword(0)
        ar.dword(0)
        if 2558 <= v < 3451:
            ar.word(0)
            ar.dword(0)
        ar.dword(0)
        ar.dword(0)
        ar.dword(0)
        ar.byte(1)
        ar.string('entity')
        ar.long(0)
        ar.raw(int_bytes([0, 0]))
        ar.long(0)
        ar.double(0.5)
        ar.long(0)
        ar.new_object('moFolder_c')
        if v >= 2011:
            ar.string('folder')
        if v >= 2024:
            ar.byte(0)
        if v >= 2057:                                 # line attributes
            ar.word(0)
            ar.word(0)
            ar.byte(1)
            ar.dword(0)
            ar.word(0)
            ar.word(10)                               # a custom width
            if v >= 3905:
                ar.floats([0.0005])
        if v >= 2342:
            ar.long(0)
        if v >= 2461:
            ar.long(0)
        if v >= 2603:
            ar.new_object('moFeatComment_c')
            ar.string('a comment')
            if v < 2726:
                ar.raw(bytes(8))
                ar.string('dropped')
        if 2645 <= v < 2665:
            ar.byte(1)
            ar.string('dropped')
        if v >= 2665:
            ar.dword(0)
        if v >= 2763:
            ar.byte(0)
            ar.byte(0)
        if v >= 3152:
            ar.dword(0)
        if v >= 3158:
            ar.long(0)
        if v >= 3938:
            ar.long(0)
        if v >= 4557:
            ar.raw(int_bytes([0, 0]))
    if v >= 4571:
        ar.word(0)
    if v >= 3507:
        ar.dword(0)
    ar.new_object('moSketchBitmapData_c')
    for d in (0.0, 0.0, 0.0, 0.001, 0.002, 0.0):      # origin, pixel sizes x and y, angle
        ar.double(d)
    ar.long(2)
    ar.long(1)
    if v >= 1828:
        ar.long(0)
    ar.string(PICTURE_STREAM)
    if v >= 6179:
        ar.long(0)
    if v >= 2956:
        ar.long(1)
    if v >= 2993:
        ar.long(0)
        ar.long(0)
        ar.dword(0)
        ar.long(1)
    if v >= 3060:
        ar.byte(1)                                    # a mask of 2 x 1 bytes
        ar.raw(b'\x00\x80')
    ar.long(1)                                        # the picture's placement
    write_xform(ar, ROT_Z_90, (0.0, 0.0, 0.25))


def picture_stream():
    ar = Archive()
    ar.count(6)
    ar.raw(bytes([255, 0, 0, 0, 0, 255]))
    return ar.bytes()


def write_display_lists_tail(ar, v):
    if v >= 1900:                                     # one textured plane
        ar.dword(1)
        write_sketch_picture(ar, v)
        write_xform(ar)
    if v >= 4590:
        ar.dword(0)
    if v >= 3935:
        kind = 2 if v == 4300 else 1                  # a spherical scene, else a cubical one
        ar.dword(kind)
        write_scene(ar, v, kind)


def part_display_lists(v, bodies, wide, step=16, mode=1, present=True, has_model=True):
    ar = Archive()
    ar.short_times = v == 5000
    write_display_lists_head(ar, v, present, has_model)
    if present and has_model:
        write_part_tess(ar, v, bodies, wide, step, mode, PART_STATES)
        write_display_lists_tail(ar, v)
    return ar.bytes()


def camera_expectation():
    """The camera: from the box's centre along the z axis of the last set's
    two transforms composed, at 2.5 diagonals; up is their y axis."""
    m1, m2 = SETS[-1]
    m = [[sum(m1[i][k] * m2[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    low, high = BOX
    c = [(a + b) / 2 for a, b in zip(low, high)]
    d = f32(math.dist(low, high))
    z = [m[r][2] for r in range(3)]
    y = [m[r][1] for r in range(3)]
    eye = [c[k] + z[k] * f32(d * 2.5) for k in range(3)]
    width, height = f32(f32(high[0] - low[0]) * 1.5), f32(f32(high[2] - low[2]) * 1.5)
    return 'camera ' + ' '.join(repr(f32(x)) for x in eye + c + y + [width, height])


def write_component_header(ar, v, comp):
    # Another writer may store its text narrow: the 4400 documents do.
    wide = v != 4400
    ar.string(comp['name'], wide)
    write_xform(ar, comp['matrix'], comp['translation'])
    write_box(ar, (0.0, 0.0, 0.0), (1.0, 1.0, 1.0))
    write_visprops(ar, v, comp.get('vizprops'))
    if v < 931:
        return                                        # the legacy header ends here
    ar.string('Default', wide)
    ar.dword(0)                                       # flag1
    ar.long(101)
    ar.time(1600000000)
    ar.string(comp['model'], wide)
    ar.string('')
    if v >= 1897:
        ar.dword(0)
    if v >= 2149:
        ar.dword(2)
        ar.dword(11)
        ar.dword(12)
    if v >= 2725:
        ar.dword(5)                                   # kind other than 6
        ar.dword(0)
        ar.dword(1)
    if v >= 2971:
        ar.double(2.5)
    if v >= 3531:
        ar.dword(comp['flag'])
    if v >= 4819:
        ar.dword(0)
    if v >= 4838:
        ar.dword(1)
    if v >= 3551:
        ar.dword(-1)
        ar.long(1)
    if v >= 3555:
        ar.dword(0)
        ar.dword(0)
    if v >= 3602:
        ar.dword(-1)
    if v >= 4271:
        ar.dword(-1)
    if v >= 4366:
        ar.dword(0)
    if v >= 4799:
        ar.string('t3')
        ar.string('')
        ar.string('t5')
    if v >= 4838:
        ar.dword(1)
        ar.string('alpha')
        ar.dword(1)
        ar.string('key')
        ar.dword(2)
        ar.string('x')
        ar.string('y')
    if v >= 4841:
        ar.dword(0)
    if v >= 6132:
        ar.dword(1)
    if v >= 6134:
        ar.dword(0)
    if v >= 6206:
        ar.dword(0)


class AssemblyWriter:
    """Component records with their parts shared by back references."""

    def __init__(self, ar, v, wide):
        self.ar = ar
        self.v = v
        self.wide = wide
        self.written = {}       # component name -> object index
        self.parts = {}         # part key -> object index

    def part(self, key, bodies):
        if key in self.parts:
            self.ar.ref(self.parts[key])
            return
        self.parts[key] = self.ar.new_object('uoTempPartTessData_c')
        write_part_tess(self.ar, self.v, bodies, self.wide, 16, 1, PART_STATES)

    def record(self, comp, parent):
        ar, v = self.ar, self.v
        if comp['name'] in self.written:
            ar.ref(self.written[comp['name']])
            return
        self.written[comp['name']] = ar.new_object(
            'uoTempSubAssemblySHDData_c' if comp.get('sub') else 'uoTempAssemblySHDData_c')
        write_component_header(ar, v, comp)
        if comp.get('part'):
            self.part(comp['part'][0], comp['part'][1])
        else:
            ar.null()
        if v >= 3183:
            ar.long(0)
        if v >= 3551:
            ar.count(len(comp['children']))
            for child in comp['children']:
                self.record(child, comp)
            if parent is None:
                ar.null()
            else:
                ar.ref(self.written[parent['name']])
        if v >= 3959:
            ar.long(0)
        if v >= 4056:
            write_decals(ar, v, 1)
        if v >= 4336:
            ar.long(comp['state'])
        if v >= 4528:
            ar.long(2)
            ar.long(8)
            ar.long(9)


def assembly_display_lists(v, top_records, wide):
    """top_records: the records in array order; the children of a record
    are written inside it and appear again in the array as back references."""
    ar = Archive()
    ar.short_times = v == 5000
    write_display_lists_head(ar, v)
    order = []

    def walk(c):
        order.append(c)
        for ch in c['children']:
            walk(ch)
    for c in top_records:
        walk(c)
    w = AssemblyWriter(ar, v, wide)
    ar.count(len(order))
    parents = {}
    for c in order:
        for ch in c['children']:
            parents[ch['name']] = c
    for c in order:
        w.record(c, parents.get(c['name']))
    write_display_lists_tail(ar, v)
    return ar.bytes(), order, parents


# --- save history and configuration header -----------------------------------

def save_time(i):
    return 1500000000 + 86400 * i


SAVES = [(3000, [2004100]), (None, [1999150, 2013120])]


def history_expectation(file_version, dl_version, pictures=None):
    """The save history as the command-line host prints it: each save's
    version, time and current date code, and the history code (999 when the
    root holds an auxiliary header); and the number of pictures (one
    textured plane from 1900)."""
    saves = [(v or file_version, codes) for v, codes in SAVES]
    code = 999 if file_version == 5000 else (7 if file_version >= 1116 else 0)
    lines = ['history %d %d %d %d %s' % (
        file_version, dl_version, len(saves), code,
        ' '.join('%d:%d:%d' % (v, save_time(i), codes[-1]) for i, (v, codes) in enumerate(saves)))]
    lines.append('pictures %d' % (pictures if pictures is not None else (1 if dl_version >= 1900 else 0)))
    # Every date code of each save: a save of version 8000 gains the code
    # for no later date.
    for i, (v, codes) in enumerate(saves):
        lines.append('savecodes %d %s' % (i, ' '.join(str(c) for c in codes + ([9999999] if v == 8000 else []))))
    # The active configuration, the user textures kept, the last set's flag
    # and the named-transform records of the three lists.
    lines.append('docdata Default %d %d %d %d %d' % (
        2 if file_version == 8000 else 0, 1 if dl_version >= 2375 else 0,
        1 if dl_version >= 7144 else 0, 1 if dl_version >= 7191 else 0, 1 if dl_version >= 7226 else 0))
    return '\n'.join(lines)


def history_stream(file_version, saves):
    ar = Archive()
    ar.new_object('moVersionHistory_c')
    ar.long(len(saves))
    for i, (version, codes) in enumerate(saves):
        ar.word(0)                                    # stamp: kind, values, time, text
        ar.word(1)
        ar.word(2)
        ar.time(save_time(i))
        ar.string('saved')
        ar.long(version)
        if version < 376:
            if version >= 373:
                ar.long(codes[0])
        else:
            ar.new_object('moDateCodeHistory_c')
            ar.long(len(codes))
            for c in codes:
                ar.long(c)
    current = saves[-1][0]
    if current >= 793:
        ar.dword(0)
        ar.long(-1)
    if current >= 1116:
        ar.dword(7)
    if current >= 1132:
        ar.word(0)
        ar.dword(0)
        ar.dword(0)
    del file_version
    return ar.bytes()


def config_stream(v):
    ar = Archive()
    ar.new_object('dmConfigMgrHeader_c')
    ar.count(2)
    for state, name in ((2, 'Other'), (1, 'Default')):
        ar.new_object('dmConfigHeader_c')
        ar.dword(state)
        ar.string(name)
        ar.dword(0)
        if v >= 1341:
            ar.long(0)
        if v >= 2037:
            ar.string('t2')
            ar.dword(-1)
        if v >= 2136:
            ar.dword(0)
        if v >= 2610:
            ar.string('')
            ar.string('')
        if v >= 3928:
            ar.dword(0)
    return ar.bytes()


# --- block-compressed stream ---------------------------------------------------

ZLB_SIGNATURE = bytes.fromhex('231DD571DA8148A2A85898B21B89EF99')


def zlb(data):
    out = bytearray(ZLB_SIGNATURE)
    for i in range(0, len(data), 0x100000):
        piece = data[i:i + 0x100000]
        packed = zlib.compress(piece, 9)
        out += struct.pack('<II', len(piece), len(packed)) + packed
    out += b'\0' * 8
    return bytes(out)


# The older forms of a compressed node, without the signature: a chain of
# small zlib records, or PKWare DCL implode data.

def zlib_chain(data):
    out = bytearray()
    for i in range(0, len(data), 60000):
        piece = data[i:i + 60000]
        packed = zlib.compress(piece)
        out += struct.pack('<HH', len(piece), len(packed)) + packed
    out += b'\0\0\0\0'
    return bytes(out)


def implode_literals(data, dictionary=6):
    """Implode data of plain literals only: a 0 flag bit and 8 bits per
    byte, then the end code (a match of length 519: the last length symbol,
    whose inverted code is seven 0 bits, and eight extra bits of ones)."""
    bits = []
    for b in data:
        bits.append(0)
        bits += [(b >> k) & 1 for k in range(8)]
    bits += [1] + [0] * 7 + [1] * 8
    out = bytearray([0, dictionary])
    for i in range(0, len(bits), 8):
        chunk = bits[i:i + 8]
        out.append(sum(bit << k for k, bit in enumerate(chunk)))
    return bytes(out)


# Older compressed nodes: the node suffix and the data's form. A "__ZLB"
# node without the signature is read as implode data and else as a zlib
# chain; a compound file's "__Zip" node is implode data only, while a zip
# container reads its "__Zip" entries as a "__ZLB" node.
OLDER_NODES = {
    'zipnode-implode': ('__Zip', implode_literals),
    'zipnode-chain': ('__Zip', zlib_chain),
    'zlbnode-implode': ('__ZLB', implode_literals),
    'zlbnode-chain': ('__ZLB', zlib_chain),
}


# --- compound file (the published format) ---------------------------------------

FREE, END, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF


def cfb_key(name):
    return (len(name), name.upper())


def compound_file(tree, sector=512, shape='balanced', fat_at_end=False):
    """tree: dict name -> bytes (a stream) or dict (a storage).

    sector: 512 (version 3) or 4096 (version 4). shape: each storage's
    children as a balanced tree, or as a chain of right siblings (both are
    trees of the format's order). fat_at_end: the allocation table after the
    data rather than before it (the header's list finds it either way)."""
    entries = []

    def add(name, kind, node):
        idx = len(entries)
        entries.append({'name': name, 'type': kind, 'kids': [], 'data': None,
                        'left': NOSTREAM, 'right': NOSTREAM, 'child': NOSTREAM,
                        'start': END, 'size': 0})
        if kind == 2:
            entries[idx]['data'] = node
        else:
            for k in sorted(node, key=cfb_key):
                v = node[k]
                entries[idx]['kids'].append(add(k, 2 if isinstance(v, (bytes, bytearray)) else 1, v))
        return idx

    add('Root Entry', 5, tree)

    def balance(kids):
        if not kids:
            return NOSTREAM
        m = len(kids) // 2
        e = entries[kids[m]]
        e['left'] = balance(kids[:m])
        e['right'] = balance(kids[m + 1:])
        return kids[m]

    def chain(kids):
        for a, b in zip(kids, kids[1:]):
            entries[a]['right'] = b
        return kids[0] if kids else NOSTREAM

    for e in entries:
        if e['type'] != 2:
            e['child'] = (balance if shape == 'balanced' else chain)(e['kids'])
            e['start'] = 0

    # Small streams go to the mini stream, in 64-byte mini sectors.
    mini = bytearray()
    minifat = []
    big = []
    for i, e in enumerate(entries):
        if e['type'] != 2:
            continue
        d = e['data']
        e['size'] = len(d)
        if len(d) == 0:
            e['start'] = END
        elif len(d) < 4096:
            first = len(mini) // 64
            n = (len(d) + 63) // 64
            e['start'] = first
            minifat += [first + k + 1 for k in range(n - 1)] + [END]
            mini += d + b'\0' * (n * 64 - len(d))
        else:
            big.append(i)

    def sectors(n): return (n + sector - 1) // sector
    per_fat = sector // 4
    n_dir = sectors(len(entries) * 128)
    n_data = (n_dir + sectors(len(minifat) * 4) + sectors(len(mini)) +
              sum(sectors(len(entries[i]['data'])) for i in big))
    # Past 109 allocation-table sectors the header's list goes on in DIFAT
    # sectors, per_fat - 1 entries and the next one's number each.
    def difat_count(n): return max(0, -(-(n - 109) // (per_fat - 1)))
    n_fat = 1
    while n_fat * per_fat < n_fat + difat_count(n_fat) + n_data:
        n_fat += 1
    n_difat = difat_count(n_fat)
    assert not (n_difat and fat_at_end)

    fat = {}
    fat_sectors = list(range(n_data, n_data + n_fat)) if fat_at_end else list(range(n_fat))
    for f in fat_sectors:
        fat[f] = FATSECT
    difat_sectors = list(range(n_fat, n_fat + n_difat))
    for f in difat_sectors:
        fat[f] = 0xFFFFFFFC
    body = bytearray()
    first_data = 0 if fat_at_end else n_fat + n_difat

    def place(data):
        start = first_data + len(body) // sector
        n = sectors(len(data))
        if n == 0:
            return END
        for k in range(n - 1):
            fat[start + k] = start + k + 1
        fat[start + n - 1] = END
        body.extend(data + b'\0' * (n * sector - len(data)))
        return start

    dir_at = len(body)
    dir_start = place(b'\0' * (n_dir * sector))
    minifat_start = place(b''.join(struct.pack('<I', x) for x in minifat)) if minifat else END
    entries[0]['start'] = place(bytes(mini)) if mini else END
    entries[0]['size'] = len(mini)
    for i in big:
        entries[i]['start'] = place(entries[i]['data'])

    directory = bytearray()
    for e in entries:
        name = e['name'].encode('utf-16-le') + b'\0\0'
        assert len(name) <= 64
        directory += name + b'\0' * (64 - len(name))
        directory += struct.pack('<HBB', len(name), e['type'], 1)
        directory += struct.pack('<III', e['left'], e['right'], e['child'])
        directory += b'\0' * 16 + b'\0' * 4 + b'\0' * 16
        directory += struct.pack('<IQ', e['start'], e['size'])
    directory += b'\0' * (n_dir * sector - len(directory))
    for k in range(len(entries), n_dir * sector // 128):     # unused entries
        off = k * 128
        directory[off + 68:off + 80] = struct.pack('<III', NOSTREAM, NOSTREAM, NOSTREAM)
    body[dir_at:dir_at + len(directory)] = directory

    table = b''.join(struct.pack('<I', fat.get(k, FREE)) for k in range(n_fat * per_fat))
    rest = fat_sectors[109:]
    for i, d in enumerate(difat_sectors):
        entries_here = rest[i * (per_fat - 1):(i + 1) * (per_fat - 1)]
        entries_here += [FREE] * (per_fat - 1 - len(entries_here))
        following = difat_sectors[i + 1] if i + 1 < n_difat else END
        table += b''.join(struct.pack('<I', x) for x in entries_here + [following])
    version = 3 if sector == 512 else 4
    header = bytearray()
    header += bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16
    header += struct.pack('<HHHHH', 0x3E, version, 0xFFFE, 9 if sector == 512 else 12, 6) + b'\0' * 6
    header += struct.pack('<IIIIIIIII', 0 if sector == 512 else n_dir, n_fat, dir_start, 0, 4096,
                          minifat_start, sectors(len(minifat) * 4),
                          difat_sectors[0] if n_difat else END, n_difat)
    header += b''.join(struct.pack('<I', x) for x in fat_sectors[:109] + [FREE] * (109 - min(n_fat, 109)))
    assert len(header) == 512
    header += b'\0' * (sector - 512)
    if fat_at_end:
        return bytes(header) + bytes(body) + table
    return bytes(header) + table + bytes(body)


# --- zip container -------------------------------------------------------------

# The container's record signatures are the library's own choice, one triple
# per container signature in its table. These are one entry of it, as a
# container that the library wrote carries them (file bytes, in order).
CONTAINER_SIGNATURE = bytes.fromhex('c230fa62')
LOCAL_SIG = bytes.fromhex('83e604b2')
CENTRAL_SIG = bytes.fromhex('976841e8')
END_SIG = bytes.fromhex('1c84349d')


def swap_nibbles(b):
    return bytes(((x & 0x0F) << 4) | (x >> 4) for x in b)


def zip_container(entries, version=4, stored=False, level=1, extra=b'', comment=b''):
    """entries: list of (full name with '/', bytes).

    version: the header's; names are plain UTF-8 up to 2, nibble-swapped from
    3. stored: method 0 instead of deflate. extra: an extra field in every
    local header (the central records carry none). comment: the archive's."""
    out = bytearray()
    central = bytearray()
    dos_time, dos_date = 0, (2020 - 1980) << 9 | 1 << 5 | 1
    flag = {1: 6, 2: 4, 8: 2, 9: 2}.get(level, 0) if not stored else 0
    for name, data in entries:
        encoded = name.encode('utf-8')
        if version >= 3:
            encoded = swap_nibbles(encoded)
        if stored:
            method, packed = 0, data
        else:
            packer = zlib.compressobj(level, zlib.DEFLATED, -15, 8)
            method, packed = 8, packer.compress(data) + packer.flush()
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(out)
        out += LOCAL_SIG + struct.pack('<HHHHHIIIHH', 20, flag, method, dos_time, dos_date, crc,
                                        len(packed), len(data), len(encoded), len(extra))
        out += encoded + extra + packed
        central += CENTRAL_SIG + struct.pack('<HHHHHHIIIHHHHHII', 0, 20, flag, method, dos_time,
                                              dos_date, crc, len(packed), len(data),
                                              len(encoded), 0, 0, 0, 0, 0, offset)
        central += encoded
    cd_offset = len(out)
    out += central
    out += END_SIG + struct.pack('<HHHHIIH', 0, 0, len(entries), len(entries), len(central),
                                 cd_offset, len(comment)) + comment
    return CONTAINER_SIGNATURE + struct.pack('>I', version) + bytes(out)


def flatten(tree, prefix=''):
    items = []
    for k, v in tree.items():
        if isinstance(v, dict):
            items += flatten(v, prefix + k + '/')
        else:
            items.append((prefix + k, v))
    return items


# --- the documents ---------------------------------------------------------------

def document_tree(file_version, dl_version, display_lists, compressed, history=True,
                  extra_root=True, dl_node=True):
    contents = {PICTURE_STREAM: picture_stream()}
    if compressed in OLDER_NODES:
        suffix, encode = OLDER_NODES[compressed]
        contents['DisplayLists' + suffix] = encode(display_lists)
    elif compressed:
        contents['DisplayLists__ZLB'] = zlb(display_lists)
    else:
        contents['DisplayLists'] = display_lists
    contents['CMgrHdr2' if file_version >= 2070 else 'CMgrHdr'] = config_stream(file_version)
    tree = {'Contents': contents}
    mo = {}
    if history:
        mo['History'] = history_stream(file_version, [(v or file_version, c) for v, c in SAVES])
    tree['_MO_VERSION_%d' % file_version] = mo
    if dl_node:
        tree['_DL_VERSION_%d' % dl_version] = {}
    if extra_root:
        tree['UserTextures'] = {}
    if file_version == 8000 and extra_root:
        # Three texture names, of which only the first and the last are stored.
        ar = Archive()
        ar.dword(3)
        for n in ('wood', 'stone', 'glass'):
            ar.string(n)
        tree['UserTextures'] = {'TextureNameMap': ar.bytes(), 'Texture_0': b'\x89PNG' + bytes(60),
                                'Texture_2': bytes(range(256)) * 20}
    if file_version == 5000:
        tree['AuxiliaryHeader'] = b'aux'              # marks the history with code 999
    return tree


def fmt(v):
    return repr(float(f32(v)))


# The model's properties in two display states; its state key is kept only
# where there are two.
# Their mapping modes (0 and 7) project nothing: the stored coordinates stand.
WOOD = Texture((2.0, 0.5), 90.0, (0.25, -0.5))
# A spherical projection about a pole along z, off the model's axes.
VP_A = VisProps(0x00332211, (0.5, 0.75, 0.25, 0.125, 0.0, 0.0), texture=WOOD,
                appearance=Appearance(6, (1, 0, 0), (0, 0, 1), (0.3, 0.7, 0.1), 2.0, 0x0000AA00))
VP_B = VisProps(0x00665544, (1.0, 0.5, 0.5, 0.5, 0.25, 0.125), texture=Texture((1.0, 1.0), 30.0, (0.0, 0.0)),
                appearance=Appearance(7, (1, 0, 0), (0, 1, 0), (0, 0, 0), 1.0, 0x00BB0000))
PART_STATES = [(0, VP_A), (1, VP_B)]
PART_STATE_KEY = 1
# A body's, shared with its first face by a back reference.
# Planar mapping from directions that are not yet unit and square.
VP_C = VisProps(0x000000FF, (0.25, 0.25, 0.25, 0.25, 0.5, 0.0), texture=WOOD,
                appearance=Appearance(4, (2, 0, 0), (0.5, 1, 0), (0.5, 0.25, 0), 1.0, 0x00CCDDEE))
# The only entry of a face's map, under key 3: lookups ask for -1 and find
# nothing.
VP_D = VisProps(0x0000FF00, (0.5, 0.5, 0.5, 0.5, 0.5, 0.5), texture=WOOD,
                appearance=Appearance(3, (1, 0, 0), (0, 1, 0), (0.25, 0.5, 0), 1.0, 0x00010203))
# Kept for an add-in only: not handed out.
VP_E = VisProps(0x00FF0000, (0.5, 0.5, 0.5, 0.5, 0.0, 0.0), addin_only=True)
# A negative factor: the material is reset, the colour stays.
VP_F = VisProps(0x00808080, (0.5, 0.5, 0.5, 0.5, -0.5, 0.0), texture=WOOD,
                appearance=Appearance(4, (1, 0, 0), (0, 1, 0), (0, 0, 0), 1.0, 0x00040506))
# A cylindrical projection about z, for the second body.
VP_K = VisProps(0x00777777, (0.5, 0.5, 0.5, 0.5, 0.0, 0.0), texture=Texture((1.0, 1.0), 0.0, (0.0, 0.0)),
                appearance=Appearance(5, (1, 0, 0), (0, 0, 1), (1.5, 0.5, 0), 0.5, 0x00888888))
VP_G = VisProps(0x00102030, (0.75, 0.75, 0.75, 0.75, 0.0, 0.25))
VP_H = VisProps(0x00405060, (0.125, 0.25, 0.375, 0.5, 0.625, 0.75))


def unit(a):
    n = math.sqrt(sum(x * x for x in a))
    return [x / n for x in a]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


BOX_FRAMES = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((0, 1, 0), (-1, 0, 0), (0, 0, 1)),
              ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((-1, 0, 0), (0, -1, 0), (0, 0, 1)),
              ((0, -1, 0), (1, 0, 0), (0, 0, 1)), ((0, 0, -1), (1, 0, 0), (0, -1, 0))]


def angle_between(a, b):
    return math.acos(max(-1.0, min(1.0, dot(unit(a), unit(b)))))


def rotate(vec, angle, axis):
    """A row vector turned right-handedly about an axis."""
    x, y, z = unit(axis)
    c, s_, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    m = [[t * x * x + c, t * x * y + s_ * z, t * x * z - s_ * y],
         [t * x * y - s_ * z, t * y * y + c, t * y * z + s_ * x],
         [t * x * z + s_ * y, t * y * z - s_ * x, t * z * z + c]]
    return [sum(vec[i] * m[i][j] for i in range(3)) for j in range(3)]


def texture_coordinates(face, vp, transform, v):
    """What the face hands out for these properties (None: null): the
    appearance's box or planar projection, else the stored coordinates, then
    the texture's transform when asked for."""
    stored = face.uv if v >= 2305 else None
    if vp is None:
        return stored if not transform else None
    texture, app = vp.restored_texture(v), vp.restored_appearance(v)
    if texture is None or app is None:
        return None
    n = len(face.vertices) // 3
    points = [face.vertices[3 * k:3 * k + 3] for k in range(n)]
    c = [f32(x) for x in app.centre]
    uv = []
    if app.mode == 4:
        u_axis = unit([f32(x) for x in app.u_dir])
        normal = unit(cross(u_axis, [f32(x) for x in app.v_dir]))
        v_axis = unit(cross(normal, u_axis))
        for p in points:
            d = [a - b for a, b in zip(p, c)]
            uv += [f32(dot(d, u_axis)), f32(dot(d, v_axis))]
    elif app.mode == 3:
        for k, p in enumerate(points):
            nrm = face.normals[3 * k:3 * k + 3]
            best = 0
            for i, frame in enumerate(BOX_FRAMES):
                if dot(frame[0], nrm) > dot(BOX_FRAMES[best][0], nrm):
                    best = i
            d = [a - b for a, b in zip(p, c)]
            uv += [f32(dot(d, BOX_FRAMES[best][1])), f32(dot(d, BOX_FRAMES[best][2]))]
    elif app.mode in (5, 6):
        w = f32(app.width)
        u_axis = [f32(x) for x in app.u_dir]
        v_axis = [f32(x) for x in app.v_dir]
        if app.mode == 5:
            u_axis = unit(u_axis)
            normal = unit(cross(u_axis, v_axis))
            v_axis = unit(cross(normal, u_axis))
        for p in points:
            d = [a - b for a, b in zip(p, c)]
            if math.sqrt(dot(d, d)) <= 1e-8:
                uv += [0.0, 0.0]
                continue
            across = d if app.mode == 5 else unit(d)
            angle = angle_between(across, v_axis)
            phi = 0.0
            if 0.0001 < angle < 3.1414926535898:
                e = unit(cross(v_axis, unit(cross(across, v_axis))))
                phi = angle_between(e, u_axis)
                q1 = unit(rotate(e, phi, v_axis))
                q2 = unit(rotate(e, -phi, v_axis))
                if dot(u_axis, q2) > dot(u_axis, q1):
                    phi = f32(f32(6.2831855) - phi)
            if app.mode == 5:
                uv += [f32((6.2831853071796 - phi) * w / 6.2831853071796), f32(dot(d, v_axis) * (w / w))]
            else:
                uv += [f32(phi * w / 6.2831853071796), f32(angle * w / 3.1415926535898)]
    elif stored:
        uv = list(stored)
    if not uv:
        return None
    if transform:
        a = texture.angle * 3.1415926535898 / 180.0
        out = []
        for k in range(0, len(uv), 2):
            s_ = f32(uv[k] + texture.trans[0])
            t_ = f32(uv[k + 1] + texture.trans[1])
            out += [f32((s_ * math.cos(a) - t_ * math.sin(a)) * texture.scale[0]),
                    f32((s_ * math.sin(a) + t_ * math.cos(a)) * texture.scale[1])]
        uv = out
    return uv


def lookup(entries, key, v, single_from=4271):
    """What a key finds: from single_from a map (one entry: -1 is asked);
    below it one object under -1."""
    if v < single_from:
        entries = [(-1, entries[0][1])] if entries else []
    table = dict(entries)
    return table.get(-1 if len(table) == 1 else key)


def part_expectations(lines, bodies, v):
    """Flags that a version does not hold keep their defaults (0), and the
    stored texture coordinates come with the versions that hold them."""
    lines.append('tessvalue %d' % (PART_STATE_KEY if v >= 4336 else -1))
    lines.append(vp_expectation('part', 1, lookup(PART_STATES, 1, v) if v >= 998 else None, v))
    lines.append('bodies %d' % len(bodies))
    for b in bodies:
        lines.append('body %d %d' % (b['flag'] if v >= 1287 else 0, len(b['faces'])))
        props = b.get('vizprops', [])
        lines.append(vp_expectation('body', -1, lookup(props, -1, v) if v >= 2891 else None, v))
        for f in b['faces']:
            lines.append('face %d strips %s' % (f.flag if v >= 1254 else 0,
                                                ' '.join(str(s) for s in f.strips)))
            own = lookup(f.vizprops, -1, v)
            lines.append(vp_expectation('face', -1, own, v))
            own = own if own is not None and own.seen(v) else None
            model = lookup(PART_STATES, 1, v) if v >= 998 else None
            body = lookup(props, -1, v) if v >= 2891 else None
            # The coordinates for the face's own properties, the model's and
            # the body's, plain and transformed.
            for source, chosen in (('own', own), ('model', model), ('body', body)):
                for transform in (0, 1):
                    uv = texture_coordinates(f, chosen, transform, v)
                    lines.append('uvfor %s %d %s' % (source, transform,
                                                     ' '.join(repr(x) for x in uv) if uv else '-'))
            if getattr(f, 'generated', None):
                lines.append('vertices generated %d' % f.generated[0])
                lines.append('normals generated %d' % f.generated[1])
            else:
                lines.append('vertices ' + ' '.join(fmt(x) for x in f.vertices))
                lines.append('normals ' + ' '.join(fmt(x) for x in f.normals))
            uv = f.uv if v >= 2305 else None
            lines.append('uv ' + (' '.join(fmt(x) for x in uv) if uv else '-'))
        # Edge codes come from 990: each edge as its first face, its second
        # face (-1 for none) and its vertex offsets.
        edges = b.get('edges', []) if v >= 990 else []
        lines.append('edges %d' % len(edges))
        for e in edges:
            lines.append('edge ' + ' '.join(str(x) for x in e))


def part_bodies(v):
    """Two bodies; the first face's code 1 is met again on the second face,
    which adds no side of it. A chain of the second body runs from the
    polygon's closing side round to its start."""
    faces = [square_face(0.0, codes=[1, 2, 0, 3, 4]),
             square_face(1.0, flag=1, analytic='plane', codes=[1, 5, 0, 6, 7]),
             fan_face(), square_face(-2.0, uv=False)]
    for face, props in zip(faces, ([(-1, VP_C)], [(3, VP_D)], [(-1, VP_E)], [(-1, VP_F)])):
        face.vizprops = props
    return [{'flag': 1, 'vizprops': [(-1, VP_C)],
             'faces': faces[:2],
             'edges': [(0, 1, 0, 3), (0, -1, 0, 6), (0, -1, 3, 9), (0, -1, 6, 9),
                       (1, -1, 0, 6), (1, -1, 3, 9), (1, -1, 6, 9)]},
            {'flag': 0, 'faces': faces[2:], 'null_face': True, 'vizprops': [(-1, VP_K)],
             'edges': [(0, -1, 0, 3, 6), (0, -1, 18, 9, 12, 15, 18)]}]


# Other compound-file writers: 4096-byte sectors, siblings as a chain, the
# allocation table after the data.
COMPOUND_VARIANTS = {
    'cfb4': {'sector': 4096},
    'cfb4-chain-zlb': {'sector': 4096, 'shape': 'chain'},
    'cfb-chain': {'shape': 'chain'},
    'cfb-fat-last-zlb': {'fat_at_end': True},
}


# Other zip writers: a header of version 2 (plain names) or 3, entries
# stored or deflated at another level, extra fields, an archive comment.
ZIP_VARIANTS = {
    'zip-v2': {'version': 2},
    'zip-v3-stored-zlb': {'version': 3, 'stored': True},
    'zip-level9-extras-comment': {'level': 9, 'extra': b'UT\x05\x00\x01\x00\x00\x00\x00',
                                  'comment': b'written elsewhere'},
}


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    expect = []
    # Versions on both sides of the face record's gates (and those of the
    # body, the part and the display lists around it).
    part_versions = [800, 1300, 2100, 2500, 3000, 4000, 4300, 4400, 5000, 8000]
    for wide in (False, True):
        for v in part_versions:
            variants = tuple(COMPOUND_VARIANTS) + tuple(ZIP_VARIANTS) if v == 8000 else ()
            if v in (1300, 8000):
                variants += tuple(c + '-' + n for c in ('cfb', 'zip') for n in OLDER_NODES)
            for form in ('cfb', 'cfb-zlb', 'zip', 'zip-zlb') + variants:
                name = 'part-%d-%s-%s.kvtprt' % (v, 'wide' if wide else 'narrow', form)
                bodies = part_bodies(v)
                step, mode = (100, 2) if v % 2 else (16, 1)
                dl = part_display_lists(v, bodies, wide, step, mode)
                compressed = next((c for c in list(OLDER_NODES) + ['zlb'] if form.endswith(c)), False)
                if form in COMPOUND_VARIANTS:
                    data = compound_file(document_tree(v, v, dl, compressed), **COMPOUND_VARIANTS[form])
                elif form.startswith('cfb'):
                    data = compound_file(document_tree(v, v, dl, compressed))
                else:
                    # A zip node exists only through the entries below it, so
                    # the display-list version node (which holds nothing) is
                    # left out and the file version stands for it.
                    data = zip_container(flatten(document_tree(v, v, dl, compressed, dl_node=False)),
                                         **ZIP_VARIANTS.get(form, {}))
                with open(os.path.join(out_dir, name), 'wb') as fh:
                    fh.write(data)
                if form == 'cfb-zipnode-chain':
                    # Not implode data: the document is damaged.
                    expect.append('document %s %s 6 part %d' % (name, 'wide' if wide else 'narrow', v))
                    expect.append('end')
                    continue
                expect.append('document %s %s 0 part %d' % (name, 'wide' if wide else 'narrow', v))
                if form == 'zip-zipnode-chain':
                    # The zip kind reads every compressed entry as a "__ZLB"
                    # node, so a zlib chain under "__Zip" reads; the reader
                    # takes it for implode data.
                    expect.append('disputed')
                expect.append(camera_expectation())
                expect.append(history_expectation(v, v))
                part_expectations(expect, bodies, v)
                expect.append('end')

    # A face of 90000 vertices: about 2 MiB of display lists.
    big = [{'flag': 1, 'faces': [big_face(90000)]}]
    for form in ('cfb', 'cfb-zlb', 'zip-zlb', 'cfb4', 'cfb-fat-last-zlb'):
        name = 'part-big-%s.kvtprt' % form
        dl = part_display_lists(8000, big, False)
        tree = document_tree(8000, 8000, dl, form.endswith('zlb'), dl_node=form.startswith('cfb'))
        if form.startswith('cfb'):
            data = compound_file(tree, **COMPOUND_VARIANTS.get(form, {}))
        else:
            data = zip_container(flatten(tree))
        with open(os.path.join(out_dir, name), 'wb') as fh:
            fh.write(data)
        expect.append('document %s narrow 0 part 8000' % name)
        expect.append(camera_expectation())
        expect.append(history_expectation(8000, 8000))
        part_expectations(expect, big, 8000)
        expect.append('end')

    # A face of 360000 vertices in a compound file: more than 109 sectors of
    # allocation table, so the header's sector list goes on in DIFAT sectors.
    huge = [{'flag': 1, 'faces': [big_face(360000)]}]
    name = 'part-huge-cfb.kvtprt'
    dl = part_display_lists(8000, huge, False)
    with open(os.path.join(out_dir, name), 'wb') as fh:
        fh.write(compound_file(document_tree(8000, 8000, dl, False)))
    expect.append('document %s narrow 0 part 8000' % name)
    expect.append(camera_expectation())
    expect.append(history_expectation(8000, 8000))
    part_expectations(expect, huge, 8000)
    expect.append('end')

    # The display-list version, not the file version, gates the records.
    name = 'part-file-2100-lists-8000.kvtprt'
    dl = part_display_lists(8000, part_bodies(8000), False)
    with open(os.path.join(out_dir, name), 'wb') as fh:
        fh.write(compound_file(document_tree(2100, 8000, dl, True)))
    expect.append('document %s narrow 0 part 2100' % name)
    expect.append(camera_expectation())
    expect.append(history_expectation(2100, 8000))
    part_expectations(expect, part_bodies(8000), 8000)
    expect.append('end')

    # A file version above the newest the reader knows: the host decides.
    name = 'part-future-8001.kvtprt'
    dl = part_display_lists(8000, part_bodies(8000), False)
    with open(os.path.join(out_dir, name), 'wb') as fh:
        fh.write(compound_file(document_tree(8001, 8000, dl, False)))
    expect.append('document %s narrow 0 part 8001' % name)
    expect.append('future')
    expect.append(camera_expectation())
    expect.append(history_expectation(8001, 8000))
    part_expectations(expect, part_bodies(8000), 8000)
    expect.append('end')

    # A root of three elements shows no version: the versions read 0 and
    # the document is too old.
    name = 'part-three-root-elements.kvtprt'
    with open(os.path.join(out_dir, name), 'wb') as fh:
        fh.write(compound_file(document_tree(8000, 8000, dl, False, extra_root=False)))
    expect.append('document %s narrow 1 none 0' % name)
    expect.append('end')

    # Sets but no model: a part without bodies. No display lists at all:
    # nothing restored.
    for name, present, result in (('part-sets-only.kvtprt', True, 0), ('part-empty.kvtprt', False, 7)):
        dl = part_display_lists(8000, [], False, present=present, has_model=False)
        with open(os.path.join(out_dir, name), 'wb') as fh:
            fh.write(compound_file(document_tree(8000, 8000, dl, False)))
        expect.append('document %s narrow %d part 8000' % (name, result))
        if present:
            expect.append(camera_expectation())
            expect.append(history_expectation(8000, 8000, pictures=0))
            expect += ['tessvalue -1', 'vp part 1 none', 'bodies 0']
        expect.append('end')

    # Assemblies: a top component holding a child, both showing one part
    # (shared by a back reference), and a second top component of its own part.
    for wide in (False, True):
        for v in (900, 3000, 3600, 4400, 8000):
            for form in ('cfb', 'zip-zlb'):
                bracket = [{'flag': 1, 'faces': [square_face(0.0)]}]
                plate = [{'flag': 0, 'faces': [fan_face()]},
                         {'flag': 0, 'faces': [square_face(0.5)]}]
                plate[0]['edges'] = [(0, -1, 0, 3, 6), (0, -1, 18, 9, 12, 15, 18)]
                child = {'name': 'Top/Bracket<2>@Top', 'model': 'bracket', 'flag': 0,
                         'matrix': IDENTITY, 'translation': (0.25, 0.0, 0.0),
                         'part': ('bracket', bracket), 'children': [], 'state': 4}
                top = {'name': 'Bracket<1>@Top', 'model': 'bracket', 'flag': 1,
                       'matrix': ROT_Z_90, 'translation': (1.0, 2.0, 3.0),
                       'part': ('bracket', bracket), 'children': [child], 'state': -1,
                       'vizprops': VP_G}
                # A name of 300 characters: its length takes the WORD form; of
                # 70000 at 8000, the DWORD form.
                other = {'name': 'Plate' + ('y' * 70000 if v == 8000 else 'x' * 292) + '<1>',
                         'model': 'plate', 'flag': 1,
                         'matrix': IDENTITY, 'translation': (0.0, 0.0, 0.5),
                         'part': ('plate', plate), 'children': [], 'state': 2,
                         'vizprops': VP_H}
                # A sub-assembly (a record of its own class, with no part)
                # holding a component that shows the plate again.
                pin = {'name': 'Sub<1>/Pin<1>@Sub', 'model': 'plate', 'flag': 1,
                       'matrix': IDENTITY, 'translation': (0.5, 0.0, 0.0),
                       'part': ('plate', plate), 'children': [], 'state': -1}
                sub = {'name': 'Sub<1>@Top', 'model': 'sub', 'flag': 1, 'sub': True,
                       'matrix': ROT_X_90, 'translation': (0.0, 1.0, 0.0),
                       'part': None, 'children': [pin], 'state': -1}
                dl, order, parents = assembly_display_lists(v, [top, other, sub], wide)
                name = 'assembly-%d-%s-%s.kvtasm' % (v, 'wide' if wide else 'narrow', form)
                tree = document_tree(v, v, dl, form.endswith('zlb'), dl_node=form.startswith('cfb'))
                data = compound_file(tree) if form.startswith('cfb') else zip_container(flatten(tree))
                with open(os.path.join(out_dir, name), 'wb') as fh:
                    fh.write(data)
                expect.append('document %s %s 0 assembly %d' % (name, 'wide' if wide else 'narrow', v))
                expect.append(camera_expectation())
                expect.append(history_expectation(v, v))
                expect.append('components %d' % len(order))
                for c in order:
                    # Parents and children are stored from 3551; the legacy
                    # header (below 931) has no model string.
                    p = parents.get(c['name']) if v >= 3551 else None
                    children = c['children'] if v >= 3551 else []
                    model = c['model'] if v >= 931 else '-'
                    a = row_matrix(c['matrix'], c['translation'])
                    if p is not None:
                        a = mat_mul(a, rigid_inverse(p['matrix'], p['translation']))
                    flag = c['flag'] if v >= 3531 else 1
                    state = c['state'] if v >= 4336 else -1
                    expect.append('component %s %s %s %d %d %d %s' % (
                        c['name'], model, p['name'] if p else '-', flag, state,
                        len(children), ' '.join(c2['name'] for c2 in children)))
                    expect.append('transform ' + ' '.join(repr(x) for x in gl_data(a)))
                    expect.append(vp_expectation('component', 0, c.get('vizprops'), v))
                    if c['part']:
                        part_expectations(expect, c['part'][1], v)
                    else:
                        expect.append('nopart')
                expect.append('end')

    with open(os.path.join(out_dir, 'expectations.txt'), 'w') as fh:
        fh.write('\n'.join(expect) + '\n')


if __name__ == '__main__':
    main()
