#!/usr/bin/env python3
"""Writes drawing documents the way another program would, from the
documents' byte layouts alone, with the part and assembly files that they
reference beside them, and an expectations file that says what a reader
must restore from each drawing and what its reader interfaces must show.

The archive writer, the part and assembly records, the compound file and
the zip container come from write_documents.py; the drawing records (sheets,
views, view buckets with their polylines, display items, line styles,
layers, the referenced models and the second stream "VBLists" of newer
drawings) are written here. The annotation tree that a reader must build
from the display items is worked out below from the items alone.

usage: write_drawings.py <output folder>
"""

import os
import sys

# No byte-code cache beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import write_documents as wd  # noqa: E402
from write_documents import Archive, write_xform, write_box, IDENTITY, ROT_Z_90  # noqa: E402

# From this version a drawing keeps its view buckets and its referenced
# models in a second stream, "VBLists", beside "DisplayLists".
VBLISTS_FROM = 3946


def g(x):
    """A double as the test host prints it."""
    return '%.17g' % x


def word_text(s):
    """A text as one word of the expectations: '-' for empty, '_' for spaces."""
    return s.replace(' ', '_') if s else '-'


def points_text(points):
    return ' '.join(g(c) for p in points for c in p)


def write_point(ar, p):
    for c in p:
        ar.double(c)


def write_width(ar, v, weight, width, restore_type):
    """A line width: from 3905 a 16-bit weight and a float width; before,
    the weight alone in the restore type's size."""
    if v >= 3905:
        ar.word(weight & 0xFFFF)
        ar.floats([width])
    elif restore_type == 1:
        ar.byte(weight & 0xFF)
    elif restore_type == 2:
        ar.word(weight & 0xFFFF)
    else:
        ar.long(weight)


def raw_xform(ar, translation=(0.0, 0.0, 0.0)):
    """The 120-byte memory image of a transform."""
    for row in IDENTITY:
        for c in row:
            ar.double(c)
    ar.long(1)
    ar.long(0)
    for c in translation:
        ar.double(c)
    ar.double(1.0)
    ar.long(0)
    ar.long(0)


# --- display items -------------------------------------------------------------

class Item:
    def __init__(self, kind, **fields):
        self.kind = kind
        self.f = fields


def write_item(ar, v, it):
    ar.dword(0x00C0FFEE)                              # ignored by readers
    ar.dword(it.kind)
    k, f = it.kind, it.f
    if k == 1:
        write_point(ar, f['position'])
        ar.dword(f['pointKind'])
        ar.long(3)
    elif k in (2, 101):
        for p in ('centre', 'start', 'end', 'normal'):
            write_point(ar, f[p])
        ar.long(f['lineStyle'])
    elif k == 3:
        for p in ('centre', 'majorPoint', 'minorPoint', 'axis1', 'axis2'):
            write_point(ar, f[p])
        ar.double(f['value1'])
        ar.double(f['value2'])
    elif k == 4:
        write_point(ar, f['start'])
        write_point(ar, f['end'])
        if v < 3065:
            ar.long(7)
        else:
            ar.byte(1)
    elif k == 5:
        ar.long(len(f['points']))
        for p in f['points']:
            write_point(ar, p)
        if v >= 4788:
            ar.long(4)
    elif k == 6:
        ar.long(f['value1'])
        ar.long(len(f['points']))
        for p in f['points']:
            write_point(ar, p)
    elif k == 8:
        write_point(ar, f['position'])
        write_xform(ar, ROT_Z_90, (0.5, 0.0, 0.0))
        if v >= 1326:
            ar.double(f['value1'])
        ar.string(f['text'])
    elif k == 9:
        ar.long(0)
        ar.long(-1)
        ar.dword(f['word1'])
        ar.dword(2)
        write_width(ar, v, 3, -1.0, 3)
        ar.dword(0)
        if v >= 3238:
            ar.dword(0)
        if v >= 6234:
            ar.long(0)
    elif k in (10, 14):
        ar.double(f['height'])
        ar.long(f['pointSize'])
        ar.double(0.0)
        ar.double(0.0)
        ar.long(f['flags'])
        ar.string(f['name'])
        if v >= 1327:
            ar.double(1.0)
        if v >= 2016:
            ar.double(0.25)
    elif k == 11:
        ar.string(f['text'])
    elif k == 12:
        ar.dword(f['style'])
        write_width(ar, v, 10, 0.0005, 3)
        if v >= 3160:
            ar.long(-1)
        if v >= 3238:
            ar.long(0)
        ar.string(f['name'])
    elif k == 13:
        for p in ('point1', 'point2', 'point3', 'point4', 'axis'):
            write_point(ar, f[p])
        if v >= 5001:
            ar.long(0)
        if v >= 3161:
            ar.double(0.5)
            ar.double(0.25)
    elif k == 18:
        write_point(ar, f['position'])
        if v >= 2933:
            ar.long(1)
            write_xform(ar, ROT_Z_90, (0.0, 0.0, 0.0))
        ar.double(0.5)
        ar.long(1)
        ar.string(f['text'])
        # Per-character values: one 32-bit word per character.
        ar.word(1)
        if v >= 2796:
            ar.long(0)
        for i in range(len(f['text'])):
            ar.dword(i)
        if 5192 <= v < 5194:
            ar.long(0)
        if v >= 7173:
            ar.floats([0.75])
    elif k == 19:
        write_point(ar, f['position'])
        if v >= 3006:
            ar.long(1 if f['hasTransform'] else 0)
            if f['hasTransform']:
                write_xform(ar)
        ar.double(f['value1'])
        ar.double(f['value2'])
        ar.string(f['text1'])
        ar.string(f['text2'])
    elif k == 23:
        if v >= 4275:
            ar.long(f['value2'])
            ar.long(f['value1'])
        if v >= 4374:
            ar.long(0)
            ar.long(3)
            for c in (10, 20, 30):
                ar.dword(c)
        ar.string(f['name'])
        if v >= 7255:
            ar.long(2)
    elif k in (24, 32):
        ar.long(-1)
        write_point(ar, f['position'])
        ar.long(0)
        ar.long(0)
    elif k in (25, 26):
        ar.dword(0)
    elif k == 108:
        ar.floats([-0.01])
    elif k == 28:
        write_point(ar, (1.0, 2.0, 3.0))
        write_point(ar, (0.0, 0.0, 1.0))
        write_point(ar, (0.0, 1.0, 0.0))
        ar.long(1)
    elif k == 29:
        ar.long(199)
        ar.long(f['value1'])
        if 7190 <= v < 7242:
            ar.long(2)
            ar.long(5)
            ar.long(6)
        if v >= 7242:
            ar.long(1)
            ar.long(9)
            ar.long(2)
            ar.long(1)
            ar.long(2)
            ar.long(1)
            write_point(ar, (0.5, 0.5, 0.0))
            if v >= 7244:
                ar.long(2)
                ar.string('g1')
                ar.string('g2')
    elif k == 30:
        write_point(ar, (0.0, 1.0, 0.0))
        ar.long(0)
    elif k == 31:
        pts = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)]
        ar.long(len(pts))
        ar.double(0.125)
        for p in pts:
            write_point(ar, p)
        for _ in pts:
            write_point(ar, (1.0, 0.0, 0.0))
    elif k == 33:
        write_point(ar, f['position'])
        ar.dword(f['massKind'])
        if v >= 5231:
            ar.double(2.5)
            ar.long(1)
        if v >= 5235:
            ar.double(0.5)
    elif k == 100:
        write_point(ar, f['start'])
        write_point(ar, f['end'])
        ar.long(f['lineStyle'])
    elif k in (7, 15):
        write_point(ar, f['position'])
        ar.double(0.0)
        ar.double(0.0)
        ar.dword(0)
        ar.long(0)
        ar.string(f['text'])
        if v >= 1835:
            ar.long(0)
            ar.double(0.5)
            ar.double(0.5)
        if v >= 2564:
            ar.word(1)
            for i in range(len(f['text'])):
                ar.dword(i)
    # Every other kind is its header alone.


def write_items(ar, v, items):
    ar.count(len(items))
    for it in items:
        write_item(ar, v, it)


def style_code(code):
    return code if 0 <= code <= 25 or 30 <= code <= 34 else 99


def font_text(font, v):
    """What a text's font object answers: its name, height and style bits."""
    if font is None:
        return 'font none'
    f = font.f
    name = f['name'] or 'Century Gothic'
    height = f['pointSize'] * 0.01905 / 72.0 if f['height'] == -1.0 else f['height']
    bits = [(f['flags'] >> b) & 1 for b in (0, 1, 2, 3, 4, 5, 6)]
    return 'font %s %s %s %d' % (word_text(name), g(height), ' '.join(map(str, bits)),
                                 0 if f['flags'] & 0x100 else 1)


class Annotation:
    def __init__(self, kind, node, details):
        self.kind = kind
        self.node = node
        self.details = details
        self.children = []
        self.second = None     # a text's attached string


def build_annotations(items, v):
    """The annotation tree of one display-item list: grouping items nest,
    attribute items (line attributes, fonts, pens) go to the texts and lines
    that follow them."""
    root = Annotation(-1, True, '')
    parent = root
    last = None
    next_parent = False
    attrs = {9: None, 10: None, 12: None}
    text_flag = 0
    for it in items:
        k, f = it.kind, it.f
        made = None
        if k == 1:
            made = Annotation(1, False, 'pos %s kind %d' % (points_text([f['position']]),
                                                           f['pointKind'] if 0 <= f['pointKind'] <= 4 else -1))
        elif k in (2, 101):
            made = Annotation(k, False, '%s style %d' % (
                points_text([f['centre'], f['start'], f['end'], f['normal']]),
                style_code(f['lineStyle']) if k == 101 else 99))
        elif k == 3:
            made = Annotation(3, False, '%s %s %s' % (
                points_text([f['centre'], f['majorPoint'], f['minorPoint'], f['axis1'], f['axis2']]),
                g(f['value1']), g(f['value1'])))
        elif k in (4, 100):
            if k == 4:
                pen = attrs[12]
                pen_text = 'pen %s %d' % (word_text(pen.f['name']), pen.f['style']) if pen else 'pen none'
                made = Annotation(4, False, '%s style 99 %s' % (points_text([f['start'], f['end']]), pen_text))
            else:
                made = Annotation(100, False, '%s style %d pen -' % (
                    points_text([f['start'], f['end']]), style_code(f['lineStyle'])))
        elif k == 5:
            made = Annotation(5, False, '%d %s' % (len(f['points']), points_text(f['points'])))
        elif k == 6:
            made = Annotation(6, False, '%d %s value %d' % (len(f['points']), points_text(f['points']),
                                                             f['value1']))
        elif k == 8:
            made = Annotation(8, False, 'pos %s value %s text %s' % (
                points_text([f['position']]), g(f['value1'] if v >= 1326 else 1.0), word_text(f['text'])))
        elif k in (9, 10, 12):
            attrs[k] = it
        elif k == 11:
            if last is not None and last.kind == 18:
                last.second = f['text']
        elif k == 13:
            made = Annotation(13, False, points_text(
                [f['point1'], f['point2'], f['point3'], f['point4'], f['axis']]))
        elif k == 16:
            made = Annotation(16, True, '')
            next_parent = True
        elif k in (17, 26, 30, 110):
            parent = root
        elif k == 18:
            line = attrs[9]
            made = Annotation(18, False, 'text %s pos %s flag %d %s line %d' % (
                word_text(f['text']), points_text([f['position']]), text_flag,
                font_text(attrs[10], v), line.f['word1'] if line else 0))
        elif k == 19:
            made = Annotation(19, False, 'pos %s transform %d %s %s counts %d %d texts %s %s' % (
                points_text([f['position']]), 1 if f['hasTransform'] and v >= 3006 else 0,
                g(f['value1']), g(f['value2']), len(f['text1']) + 1, len(f['text2']) + 1,
                word_text(f['text1']), word_text(f['text2'])))
        elif k == 23:
            table_type = f['value2'] if v >= 4275 else 0
            made = Annotation(23, True, 'type %d title %s value %d' % (
                table_type if 0 <= table_type <= 5 else -1, word_text(f['name']),
                f['value1'] if v >= 4275 else 1))
        elif k in (24, 32):
            made = Annotation(k, True, '')
        elif k in (25, 109):
            if last is not None and last.node:
                parent = last
        elif k == 29:
            made = Annotation(29, True, 'group %d' % {2: 1, 1: 0}.get(f['value1'], -1))
            next_parent = True
        elif k == 33:
            made = Annotation(33, True, 'kind %d pos %s' % (
                f['massKind'] if 0 <= f['massKind'] <= 4 else -1, points_text([f['position']])))
        elif k in (102, 103):
            made = Annotation(k, False, 'norecord')
        elif k == 106:
            text_flag = 1
        elif k == 107:
            text_flag = 0
        if made is not None:
            parent.children.append(made)
            last = made
            if next_parent:
                parent = made
                next_parent = False
    return root


def annotation_lines(node, depth, out):
    for c in node.children:
        details = c.details
        if c.kind == 18:
            details += ' second %s' % (word_text(c.second) if c.second is not None else 'none')
        out.append('annot %d %d %s %d | %s' % (depth, c.kind, 'node' if c.node else 'item',
                                              len(c.children), details))
        annotation_lines(c, depth + 1, out)


# The items of a sheet: attributes before the texts and lines that take
# them, nesting items, and kinds without a record.
def sheet_items(tag):
    o = (0.0, 0.0, 0.0)
    return [
        Item(12, style=3, name='THICK_%s' % tag),
        Item(4, start=(0.0, 0.0, 0.0), end=(0.25, 0.5, 0.0)),
        Item(10, height=-1.0, pointSize=72, flags=0x109, name='Arial'),
        Item(9, word1=77),
        Item(18, position=(0.125, 0.25, 0.0), text='Note %s' % tag),
        Item(11, text='second line'),
        Item(10, height=0.005, pointSize=10, flags=0x52, name=''),
        Item(106),
        Item(18, position=(0.5, 0.25, 0.0), text='Title'),
        Item(107),
        Item(18, position=(0.75, 0.25, 0.0), text='Plain'),
        Item(1, position=(0.5, 0.5, 0.0), pointKind=2),
        Item(11, text='ignored'),
        Item(29, value1=2),
        Item(1, position=(0.1, 0.1, 0.0), pointKind=7),
        Item(1, position=(0.2, 0.1, 0.0), pointKind=0),
        Item(17),
        Item(1, position=(0.3, 0.1, 0.0), pointKind=4),
        Item(100, start=o, end=(1.0, 0.0, 0.0), lineStyle=27),
        Item(100, start=o, end=(0.0, 1.0, 0.0), lineStyle=31),
        Item(101, centre=o, start=(1.0, 0.0, 0.0), end=(0.0, 1.0, 0.0), normal=(0.0, 0.0, 1.0), lineStyle=34),
        Item(2, centre=o, start=(0.5, 0.0, 0.0), end=(0.0, 0.5, 0.0), normal=(0.0, 0.0, 1.0), lineStyle=5),
        Item(3, centre=(1.0, 1.0, 0.0), majorPoint=(2.0, 1.0, 0.0), minorPoint=(1.0, 1.5, 0.0),
             axis1=(1.0, 0.0, 0.0), axis2=(0.0, 1.0, 0.0), value1=0.5, value2=1.5),
        Item(5, points=[(0.0, 0.0, 0.0), (0.5, 0.0, 0.0), (0.5, 0.5, 0.0)]),
        Item(6, value1=3, points=[(0.0, 0.0, 0.0), (0.25, 0.0, 0.0), (0.25, 0.25, 0.0), (0.0, 0.25, 0.0)]),
        Item(13, point1=(0.0, 0.0, 0.0), point2=(1.0, 1.0, 0.0), point3=(2.0, 0.0, 0.0),
             point4=(1.0, 0.5, 0.0), axis=(0.0, 1.0, 0.0)),
        Item(8, position=(0.0, 0.75, 0.0), value1=2.0, text='Sketch'),
        Item(19, position=(0.25, 0.75, 0.0), hasTransform=True, value1=0.5, value2=2.0,
             text1='sym', text2='bol'),
        Item(23, value1=5, value2=3, name='Parts list'),
        Item(33, position=(1.0, 2.0, 3.0), massKind=2),
        Item(25),
        Item(1, position=(1.0, 2.0, 3.0), pointKind=1),
        Item(17),
        Item(16),
        Item(1, position=(0.0, 0.0, 0.0), pointKind=3),
        Item(30),
        Item(1, position=(0.0, 0.0, 0.5), pointKind=3),
        Item(24, position=(0.5, 0.5, 0.0)),
        Item(32, position=(0.5, 0.5, 0.0)),
        Item(17),
        Item(28), Item(31), Item(108), Item(26), Item(7, position=o, text='dim'), Item(15, position=o, text='x'),
        Item(102), Item(200), Item(40), Item(20), Item(27),
        # A font record of the other kind is not a text's font.
        Item(14, height=0.125, pointSize=1, flags=0, name='Other'),
        Item(18, position=(0.0, 1.0, 0.0), text='Last'),
        # A group of another type closed by a kind outside the records' range;
        # a container made the parent by 109; line styles at the edges of the
        # kept ranges.
        Item(29, value1=1),
        Item(1, position=(0.0, 0.0, 1.0), pointKind=0),
        Item(110),
        Item(1, position=(0.0, 0.0, 2.0), pointKind=0),
        Item(29, value1=7),
        Item(17),
        Item(24, position=(0.0, 0.0, 0.0)),
        Item(109),
        Item(1, position=(0.0, 0.0, 3.0), pointKind=0),
        Item(17),
        Item(100, start=o, end=(0.0, 0.0, 1.0), lineStyle=25),
        Item(101, centre=o, start=(1.0, 0.0, 0.0), end=(0.0, 1.0, 0.0), normal=(0.0, 0.0, 1.0), lineStyle=35),
        Item(100, start=o, end=(0.0, 0.0, 1.0), lineStyle=30),
        Item(100, start=o, end=(0.0, 0.0, 1.0), lineStyle=-1),
    ]


def view_items(i):
    return [Item(1, position=(float(i), 0.0, 0.0), pointKind=1),
            Item(18, position=(float(i), 1.0, 0.0), text='View%d' % i),
            Item(4, start=(0.0, 0.0, 0.0), end=(float(i), 1.0, 0.0))]


# --- buckets -------------------------------------------------------------------

def write_lineviz(ar, v, name):
    ar.string(name)
    write_width(ar, v, 2, -1.0, 3)
    ar.long(1)
    if v >= 2688:
        ar.long(1)


def write_poly(ar, v, points, two_d, kind=0, table=(), lineviz=None):
    ar.long(5)
    ar.long(7)
    ar.long(0)
    ar.long(len(points))
    if not points:
        return
    ar.floats([c for p in points for c in (p[:2] if two_d else p)])
    if v >= 761:
        ar.byte(1 if lineviz else 0)
        if lineviz:
            write_lineviz(ar, v, lineviz)
    if v >= 916:
        ar.long(kind)
        if kind in (1, 2, 3):
            ar.long(len(table))
            for d in table:
                ar.double(d)
    if v >= 2079:
        ar.long(0)
    if v >= 2102:
        ar.long(0)
    if v >= 2749:
        ar.long(0)
    if v >= 2771:
        ar.long(-1)
    if v >= 4838:
        ar.long(0)


SQUARE = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]


def write_poly_list(ar, v, polys, two_d):
    ar.long(len(polys))
    for p in polys:
        write_poly(ar, v, *p[:1], two_d, *p[1:])


def write_bucket(ar, v, two_d, items=()):
    """A graphics bucket: a square in list 1 (with a line visual and a kind
    table), a point-less polyline in list 5, the rest empty."""
    for d in (0.0, 0.0, 1.0):
        ar.double(d)
    ar.long(0)
    ar.long(0)
    ar.double(1.0)
    ar.long(25)
    mode = False
    if v >= 1181:
        ar.long(1 if two_d else 0)
        if two_d:
            write_xform(ar)
        mode = two_d
    lists = {1: [(SQUARE, 2, (0.5, 0.25), 'HIDDEN')], 5: [([],)], 14: [(SQUARE[:2],)]}
    order = [1] + ([2] if v >= 1858 else []) + [3, 4, 5, 6, 7, 8] + ([9, 10] if v >= 1876 else [])
    order += ([12, 13] if v >= 4518 else []) + ([11] if v >= 2033 else [])
    for n in order:
        write_poly_list(ar, v, lists.get(n, []), mode)
    if v < 2650:                                      # one kind-6 record
        ar.long(1)
        for x in (-1, 6, -1, 1, 0):
            ar.long(x)
        if 1860 <= v < 1867:
            ar.dword(0)
        write_poly_list(ar, v, [(SQUARE,)], mode)
    if v >= 596:
        write_items(ar, v, items)
    if v >= 1216:
        write_items(ar, v, [Item(17)])
    if v >= 1236:
        ar.long(1)
    if v >= 2650:
        ar.count(2)
        ar.word(3)
        ar.string('three')
        ar.word(1)
        ar.string('one')
    if v >= 2771:
        for _ in range(4):
            ar.long(0)
    if v >= 5246:
        ar.long(0)
    if v >= 6221:                                     # three floats a point, whatever the bucket's mode
        write_poly_list(ar, v, lists[14], False)
    if v >= 7230:
        ar.long(0)


def write_view_bucket(ar, v, two_d=False, items=(), subs=1):
    ar.new_object('uiViewBucket_c')
    write_bucket(ar, v, two_d, items)
    ar.dword(1)
    write_xform(ar, ROT_Z_90, (1.0, 2.0, 3.0))
    if v >= 1290:
        ar.dword(0)
    for x in (0, 0, 0, 2, 0, 0):
        ar.dword(x)
    ar.dword(1)
    ar.dword(subs)
    for _ in range(subs):
        write_view_bucket(ar, v, not two_d, (), 0)
    if 2627 <= v < 2650:
        ar.dword(1)
        ar.dword(1)
        ar.dword(2)
        ar.dword(3)
    if v >= 3217:
        ar.null()


# --- the drawing ---------------------------------------------------------------

class Model:
    def __init__(self, is_part, path, external, embedded, adopted=None):
        self.is_part = is_part
        self.path = path
        self.external = external
        self.embedded = embedded        # bodies of a part, or the assembly's records
        self.adopted = adopted          # what the file beside the drawing shows, if it exists


def write_model_data(ar, v, m):
    if m.is_part:
        wd.write_part_tess(ar, v, m.embedded, False, 16, 1, wd.PART_STATES)
    else:
        w = wd.AssemblyWriter(ar, v, False)
        ar.count(len(m.embedded))
        for c in m.embedded:
            w.record(c, None)


def write_shaded(ar, v, models, count):
    """The views' model tables and the referenced models."""
    if v < 1861:
        return
    ar.dword(1)
    for i in range(count):
        ar.dword(i)
    if v >= 1891:
        for i in range(count):
            ar.dword(i + 10)
    if v >= 2068:
        for i in range(count):
            ar.dword(1)
            ar.string('config %d' % i)
    if v >= 2438:
        for i in range(count):
            ar.dword(0)
    ar.dword(len(models))
    for m in models:
        ar.dword(1 if m.is_part else 0)
        ar.string(m.path)
        if v >= 2346:
            ar.word(m.external)
        ar.dword(0)                                   # no object array
        ar.null()                                     # visual properties
        if 2336 <= v < 2346:
            ar.word(m.external)
        write_model_data(ar, v, m)
    if v >= 2319:
        for i in range(count):
            ar.dword(1)
            ar.dword(i)
    if v >= 2470:
        for i in range(count):
            ar.dword(0)
    if v >= 4528:
        for i in range(count):
            ar.dword(0)


def write_line_styles(ar, v):
    ar.long(2)
    for name, desc, segs, thick in (('DASHDOT', 'Dash dot', (0.5, -0.25, 0.0, -0.25), 0),
                                    ('BORDER', 'Border', (1.0, -0.5), 1)):
        ar.new_object('moLineStyle_c')
        ar.string(name)
        ar.string(desc)
        ar.word(len(segs))
        for s in segs:
            ar.double(s)
        ar.byte(thick)


def write_layers(ar, v):
    ar.new_object('uiLayerMgr_c')
    if v >= 7141:
        ar.long(2)
        ar.long(1)
        ar.string('Walls')
        ar.long(2)
        ar.string('Doors')
        ar.long(2)
        ar.long(1)
        ar.long(1)
        ar.long(2)
        ar.long(0)
    else:
        ar.count(2)
        ar.long(1)
        ar.string('Walls')
        ar.long(2)
        ar.string('')
        ar.count(2)
        ar.long(1)
        ar.long(5)
        ar.long(2)
        ar.long(1)


def write_view(ar, v, i, view):
    if v >= VBLISTS_FROM:
        ar.dword(1 if view['items'] else 0)
        if view['items']:
            write_items(ar, v, view['items'])
    else:
        write_view_bucket(ar, v, view.get('two_d', False), view['items'])
    write_xform(ar, IDENTITY, (0.5 * i, 0.0, 0.0))
    write_xform(ar)
    ar.dword(0)
    for d in (0.0, 0.0, 1.0, 1.0):
        ar.double(d)
    if v >= 2754:
        for d in (0.0, 0.0, 2.0, 2.0):
            ar.double(d)
    ar.dword(-1)
    if v >= 767:
        for x in (i, 0, 0):
            ar.dword(x)
    if v >= 1861:
        ar.dword(0)
        ar.dword(0)
    if 777 <= v < 2606 or v >= 2758:                  # the objects array: one DWORD array
        ar.count(1)
        ar.new_object('su_CDWordArray')
        ar.count(2)
        ar.dword(4)
        ar.dword(5)
    if v >= 1337:
        ar.double(view.get('perspective', -1.0))
        write_box(ar, (0.0, 0.0, 0.0), (1.0, 1.0, 1.0))
    if v >= 1882:
        ar.dword(1)
        write_point(ar, (0.25, 0.25, 0.0))
    if v >= 2283:
        ar.dword(2)
        write_point(ar, (0.0, 0.0, 0.0))
        write_point(ar, (1.0, 0.0, 0.0))
    if v >= 2366:
        ar.dword(1)
        ar.dword(2)
        write_point(ar, (0.0, 1.0, 0.0))
        write_point(ar, (1.0, 1.0, 0.0))
        ar.dword(1)
        write_point(ar, (0.0, 0.0, 1.0))
    if v >= 2607:
        for d in (1.0, 2.0, 3.0, 4.0):
            ar.double(d)
        ar.byte(1)
        ar.dword(0)
    if v >= 2755:
        ar.dword(0)
    if v >= 3292:
        ar.dword(0)
    if v >= 3668:
        ar.dword(0)
    if v >= 3954:
        raw_xform(ar, (0.0, 0.0, 0.5))
    if 4298 <= v < 4304:
        ar.dword(0)
    if v >= 4304:
        ar.dword(0)
    if v >= 4533:
        ar.dword(2)
        ar.dword(1)
        ar.dword(10)
        ar.dword(2)
        ar.dword(20)
    if v >= 4606:
        ar.dword(1)
        ar.string('view name')
        if v >= 2976:
            ar.dword(3)


class NarrowArchive(Archive):
    """A writer that stores its text narrow."""

    def string(self, text, wide=False):
        super().string(text, wide)


def drawing_streams(v, d):
    """The "DisplayLists" stream and, from VBLISTS_FROM, the "VBLists" one."""
    archive = NarrowArchive if d.get('narrow') else Archive
    ar = archive()
    ar.dword(1)
    if v >= 777:
        write_xform(ar)
        write_xform(ar, ROT_Z_90)
    if v >= 5171:
        ar.dword(len(d['models']))
        for i, m in enumerate(d['models']):
            ar.string(m.path)
            if i % 2:
                ar.dword(1)                           # no set
            else:
                ar.dword(0)
                ar.dword(2)
                for s in ('Default', 'Other'):
                    ar.string(s)
    if v >= 6191:
        ar.count(2)
        ar.string('one')
        ar.string('two')
    if v >= 2608:
        write_line_styles(ar, v)
    if v >= 767:
        wd.write_line_fonts(ar, v)
    if v >= 3160:
        write_layers(ar, v)
    if v >= 808:
        ar.dword(3)
        for x in (7, 8, 9):
            ar.dword(x)
    ar.dword(len(d['sheets']))
    for s in d['sheets']:
        write_items(ar, v, s['items'])
        if v >= 767:
            ar.double(0.42)
            ar.double(0.297)
        if v >= 1331:
            ar.string(s['name'])
        if v >= 3259:
            ar.long(2)
        if v >= 3288:
            ar.long(3)
        if v >= 3983:
            write_xform(ar)
    ar.dword(len(d['views']))
    for i, view in enumerate(d['views']):
        write_view(ar, v, i, view)
    if v >= 4605:
        ar.dword(0)
    if v >= 4853:
        ar.dword(0)
    if v >= 5157:
        ar.dword(0)
    if v < VBLISTS_FROM:
        write_shaded(ar, v, d['models'], len(d['views']))
    if v >= 3605:
        ar.dword(d.get('pictures', 0))
        for _ in range(d.get('pictures', 0)):
            wd.write_sketch_picture(ar, v)
            write_xform(ar)
            if v >= 4262:
                ar.dword(2)                           # the render mode, in drawings only
    if v < VBLISTS_FROM:
        return ar.bytes(), None
    vb = archive()
    vb.dword(len(d['views']))
    for view in d['views']:
        if view['items'] or d.get('bucket_without_items'):
            write_view_bucket(vb, v, view.get('two_d', False))
        else:
            vb.null()
    write_shaded(vb, v, d['models'], len(d['views']))
    return ar.bytes(), vb.bytes()


# --- referenced models ---------------------------------------------------------

EMBEDDED_PART = [{'flag': 1, 'faces': [wd.square_face(0.0)]}]


def embedded_assembly(name):
    return [{'name': name, 'model': 'decoy', 'flag': 1, 'matrix': IDENTITY, 'translation': (0.0, 0.0, 0.0),
             'part': ('decoy', EMBEDDED_PART), 'children': [], 'state': -1}]


BRACKET_FILE = 'drw-bracket.kvtprt'
PLATE_FILE = 'drw-plate.kvtasm'
DEEP_FILE = 'drw-deep.kvtprt'
PLATE_TOP = 'Plate<1>@Drw'


def write_referenced_files(out_dir):
    """A part and an assembly beside the drawings, and a part in a folder
    below them."""
    bodies = wd.part_bodies(8000)
    dl = wd.part_display_lists(8000, bodies, False)
    for path in (BRACKET_FILE, os.path.join('models', DEEP_FILE)):
        os.makedirs(os.path.dirname(os.path.join(out_dir, path)), exist_ok=True)
        with open(os.path.join(out_dir, path), 'wb') as fh:
            fh.write(wd.compound_file(wd.document_tree(8000, 8000, dl, True)))
    top = {'name': PLATE_TOP, 'model': 'plate', 'flag': 1, 'matrix': IDENTITY, 'translation': (0.0, 0.0, 0.0),
           'part': ('plate', [{'flag': 0, 'faces': [wd.fan_face()]}]), 'children': [], 'state': -1}
    dl, _, _ = wd.assembly_display_lists(8000, [top], False)
    with open(os.path.join(out_dir, PLATE_FILE), 'wb') as fh:
        fh.write(wd.zip_container(wd.flatten(wd.document_tree(8000, 8000, dl, True, dl_node=False))))
    return len(bodies)


def standard_models(bracket_bodies):
    """An external part and an external assembly found beside the drawing
    whatever folders their stored paths name, an embedded part, an external
    part that is nowhere, and a drawing, which is never opened."""
    return [
        Model(True, 'C:\\Designs\\Brackets\\' + BRACKET_FILE, 1, EMBEDDED_PART, ('part', bracket_bodies)),
        Model(False, 'D:\\Work\\' + PLATE_FILE, 1, embedded_assembly('Decoy<1>'), ('assembly', PLATE_TOP)),
        Model(True, 'C:\\Designs\\inside.kvtprt', 0, [{'flag': 0, 'faces': [wd.fan_face(), wd.square_face(1.0)]},
                                                       {'flag': 0, 'faces': [wd.square_face(2.0)]}]),
        Model(True, 'C:\\Designs\\missing.kvtprt', 1, EMBEDDED_PART, None),
        Model(False, 'C:\\Designs\\other.kvtdrw', 1, embedded_assembly('Other<1>'), None),
    ]


def model_lines(v, models):
    """The model trees: adopted files for external models (from the version
    that stores the external flag), embedded copies otherwise; none for a
    model that is not found or names a drawing."""
    if v < 1861:                                      # no model section
        return ['models 0']
    lines = []
    for m in models:
        external = m.external if v >= 2336 else 0
        if external:
            if m.adopted is None:
                continue
            kind, what = m.adopted
            lines.append('model part %d' % what if kind == 'part' else 'model assembly %s' % what)
        elif m.is_part:
            lines.append('model part %d' % len(m.embedded))
        else:
            lines.append('model assembly %s' % m.embedded[0]['name'])
    return ['models %d' % len(lines)] + lines


def drawing_document(v, sheets, views, models, pictures=0):
    return {'sheets': sheets, 'views': views, 'models': models, 'pictures': pictures}


def info_lines(v, d):
    """What the command-line host prints of the pictures, sheets and views
    (check_drawings.py): a sheet's name without its "-Active" suffix, its
    items; a view's polylines (those of its bucket's own lists: the square,
    the polyline without points and, from 6221, the one of list 14), its
    items and whether it is a perspective view."""
    lines = ['info pictures: %d' % (d.get('pictures', 0) if v >= 3605 else 0)]
    for i, s in enumerate(d['sheets']):
        name = s['name'] if v >= 1331 else ''
        if name.endswith('-Active'):
            name = name[:-len('-Active')]
        lines.append('info   sheet %d "%s": %d items' % (i + 1, name, len(s['items'])))
    for i, view in enumerate(d['views']):
        has_bucket = v < VBLISTS_FROM or bool(view['items'])
        polylines = (3 if v >= 6221 else 2) if has_bucket else 0
        perspective = v >= 1337 and view.get('perspective', -1.0) > 0
        lines.append('info   view %d: %d polylines, %d items%s' % (
            i + 1, polylines, len(view['items']), ', perspective' if perspective else ''))
    return lines


def expectations(name, v, d):
    lines = ['drawing %s 0 %d' % (name, v)]
    names = [s['name'] if v >= 1331 else '' for s in d['sheets']]
    active = -1
    for i, n in enumerate(names):
        if n.endswith('-Active'):
            active = i
    lines.append('sheets %d active %d' % (len(d['sheets']), active))
    lines += model_lines(v, d['models'])
    lines += info_lines(v, d)
    lists = [s['items'] for s in d['sheets']] + [view['items'] for view in d['views']]
    lines += annotation_expectations(v, [items for items in lists if items])
    lines.append('end')
    return lines


def annotation_expectations(v, lists):
    """The annotation root: a node per display-item list, each holding the
    tree built from its items."""
    lines = ['annotations %d' % len(lists)]
    for items in lists:
        root = build_annotations(items, v)
        lines.append('annot 0 -1 node %d | ' % len(root.children))
        annotation_lines(root, 1, lines)
    return lines


def write_drawing(out_dir, name, v, d, form):
    main, vblists = drawing_streams(v, d)
    compressed = form.endswith('zlb')
    zip_form = form.startswith('zip')
    tree = wd.document_tree(v, v, main, compressed, dl_node=not zip_form)
    if vblists is not None and not d.get('no_vblists'):
        tree['Contents']['VBLists__ZLB' if compressed else 'VBLists'] = wd.zlb(vblists) if compressed else vblists
    data = wd.zip_container(wd.flatten(tree)) if zip_form else wd.compound_file(tree)
    with open(os.path.join(out_dir, name), 'wb') as fh:
        fh.write(data)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    bracket_bodies = write_referenced_files(out_dir)
    expect = []
    # Versions on both sides of the drawing records' gates; 3945 and 3946
    # on both sides of the second stream.
    # Single compound files at the narrower gates: no model section (1500),
    # a dropped word in kind-6 records (1862), the external flag after the
    # object array (2340), the component-property pairs (4300), a text's
    # dropped int (5193), a group's dropped ints (7200) and its entries
    # without strings (7243).
    main_versions = (2000, 3000, 3945, 3946, 5200, 8000)
    for v in sorted(main_versions + (1500, 1862, 2340, 4300, 5193, 7200, 7243)):
        forms = ('cfb', 'cfb-zlb', 'zip-zlb') if v in main_versions else ('cfb',)
        for form in forms + (('cfb-narrow',) if v in (3945, 8000) else ()):
            sheets = [{'name': 'Sheet1', 'items': sheet_items('A')},
                      {'name': 'Sheet2-Active', 'items': view_items(9)},
                      {'name': 'Empty', 'items': []}]
            views = [{'items': view_items(0)},
                     {'items': []},
                     {'items': view_items(2), 'two_d': True, 'perspective': 0.5}]
            if form.endswith('narrow'):
                # Narrow text throughout, and a text whose length takes the
                # 16-bit form.
                views[2]['items'] = views[2]['items'] + [Item(18, position=(0.0, 0.0, 0.0), text='n' * 300)]
            d = drawing_document(v, sheets, views, standard_models(bracket_bodies), pictures=2)
            d['narrow'] = form.endswith('narrow')
            name = 'drawing-%d-%s.kvtdrw' % (v, form)
            write_drawing(out_dir, name, v, d, form)
            expect += expectations(name, v, d)

    # A sheet whose suffix is not exactly "-Active" is not the active one;
    # a drawing without models; a view without items only.
    d = drawing_document(8000, [{'name': 'Sheet1', 'items': []}, {'name': 'Sheet2-active', 'items': []}],
                         [{'items': []}, {'items': view_items(1)}], [])
    write_drawing(out_dir, 'drawing-no-active-sheet.kvtdrw', 8000, d, 'cfb')
    expect += expectations('drawing-no-active-sheet.kvtdrw', 8000, d)

    # A referenced part that lies in a folder below the drawing, named by
    # the tail of its stored path.
    models = [Model(True, 'E:\\Projects\\models\\' + DEEP_FILE, 1, EMBEDDED_PART, ('part', bracket_bodies))]
    d = drawing_document(8000, [{'name': 'Sheet1-Active', 'items': view_items(3)}], [{'items': view_items(4)}],
                         models)
    write_drawing(out_dir, 'drawing-model-below.kvtdrw', 8000, d, 'cfb-zlb')
    expect += expectations('drawing-model-below.kvtdrw', 8000, d)

    # Without "VBLists" no view has a bucket: a view that says it has items
    # fails the read (6), views without items do not. A view without items
    # whose "VBLists" bucket is there fails as well.
    for name, views, flags, result in (
            ('drawing-no-vblists.kvtdrw', [{'items': []}, {'items': view_items(1)}], {'no_vblists': True}, 6),
            ('drawing-no-vblists-no-items.kvtdrw', [{'items': []}], {'no_vblists': True}, 0),
            ('drawing-bucket-without-items.kvtdrw', [{'items': []}], {'bucket_without_items': True}, 6)):
        d = drawing_document(8000, [{'name': 'Sheet1-Active', 'items': view_items(5)}], views, [])
        d.update(flags)
        write_drawing(out_dir, name, 8000, d, 'cfb')
        lines = expectations(name, 8000, d)
        expect += lines if result == 0 else ['drawing %s %d 8000' % (name, result), 'end']

    # Parts whose two display-list sets carry the sheet's items and a view's:
    # their annotation tree has a node per set.
    for v in (2000, 5200, 8000):
        set_items = [sheet_items('P'), view_items(7)]
        wd.SET_ITEMS = lambda ar, v_, index: write_items(ar, v_, set_items[index])
        dl = wd.part_display_lists(v, wd.part_bodies(v), False)
        wd.SET_ITEMS = None
        name = 'annotated-%d.kvtprt' % v
        with open(os.path.join(out_dir, name), 'wb') as fh:
            fh.write(wd.compound_file(wd.document_tree(v, v, dl, True)))
        expect += ['drawing %s 0 %d' % (name, v)] + annotation_expectations(v, set_items) + ['end']

    with open(os.path.join(out_dir, 'drawing_expectations.txt'), 'w') as fh:
        fh.write('\n'.join(expect) + '\n')


if __name__ == '__main__':
    main()
