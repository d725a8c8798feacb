"""Model text of the classes the face model is made of, written as the
library's text streams write them (tabs at the start of every line that is
not empty, one more level inside each "{" block), so that the library reads
it and writes it back unchanged.

Floats are written as the library writes them ("%g", six significant
digits); the float network's weights instead with nine, which read back as
the very float32 values (g9)."""

import math

import numpy as np


def g(value):
    return '%g' % float(np.float32(value))


def g9(value):
    return '%.9g' % float(np.float32(value))


def library_float(text):
    """The float32 the library's text reader makes of a number: the
    integer digits, plus the fraction digits times pow( 0.1, count ), times
    pow( 10, exponent ), all in double, then rounded to float32."""
    sign = -1.0 if text.startswith('-') else 1.0
    body = text.lstrip('+-')
    mantissa, _, exponent = body.lower().partition('e')
    whole, _, fraction = mantissa.partition('.')
    value = float(int(whole)) if whole else 0.0
    if fraction:
        value = value + float(int(fraction)) * math.pow(0.1, len(fraction))
    value = value * sign
    if exponent and value != 0.0:
        value = value * math.pow(10.0, int(exponent))
    return np.float32(value)


class Text:
    def __init__(self):
        self.parts = []
        self.indent = 0
        self.line_start = True

    def w(self, text):
        for ch in text:
            if self.line_start and ch != '\n':
                self.parts.append('\t' * self.indent)
                self.line_start = False
            self.parts.append(ch)
            if ch == '\n':
                self.line_start = True
        return self

    def begin(self):
        self.w('{\n')
        self.indent += 1

    def end(self):
        self.indent -= 1
        self.w('}\n')

    def text(self):
        return ''.join(self.parts)


def image_size(t, w, h):
    t.w('vin_ImageSize 1.00\n')
    t.begin()
    t.w('w = %d\n' % w)
    t.w('h = %d\n' % h)
    t.end()


def int8_image(t, q, e):
    q = np.asarray(q)
    t.w('vin_Int8Image 1.00\n')
    t.begin()
    t.w('width =  %d\n' % q.shape[1])
    t.w('height = %d\n' % q.shape[0])
    t.w('exp =    %d\n' % e)
    for row in q:
        t.w(''.join('% 4i ' % int(v) for v in row) + '\n')
    t.end()


def int8_image_arr(t, images):
    t.w('vin_Int8ImageArr 1.00\n')
    t.begin()
    for q, e in images:
        int8_image(t, q, e)
        t.w('\n')
    t.end()


def float_image(t, values, digits=g9):
    v = np.asarray(values, np.float32)
    t.w('vin_Image 1.00\n')
    t.w('width = %d\n' % v.shape[1])
    t.w('height = %d\n' % v.shape[0])
    for row in v:
        t.w(', '.join(digits(x) for x in row) + '\n')


def float_image_arr(t, images):
    t.w('vin_ImageArr 1.00\n')
    t.begin()
    for v in images:
        float_image(t, v)
        t.w('\n')
    t.end()


def fields(t, rows, width):
    """Lines of label, " = " and blanks to the width, then the value; a
    callable value writes itself (objects end their own lines)."""
    for label, value in rows:
        t.w((label + ' = ').ljust(width))
        if callable(value):
            value()
        else:
            t.w('%s\n' % value)


def point(x, y):
    return '( %d, %d )' % (x, y)


def conv_layer(t, name, f_bundle, r_bundle, kernel, f_area, step, r_size, r_area, weights, r_exp, int8):
    t.w('%s 1.00\n' % name)
    t.begin()
    rows = [('f bundle', f_bundle), ('r bundle', r_bundle),
            ('kernel size', lambda: image_size(t, kernel, kernel)),
            ('kernel spacing', point(1, 1)),
            ('f area', lambda: image_size(t, *f_area)),
            ('step', point(step, step)),
            ('r size', lambda: image_size(t, r_size, r_size)),
            ('r area', lambda: image_size(t, *r_area))]
    if int8:
        rows = [('r exp', r_exp)] + rows + [('weight image arr', lambda: int8_image_arr(t, weights))]
    else:
        rows = rows + [('weight image arr', lambda: float_image_arr(t, weights)), ('r exp', r_exp)]
    fields(t, rows, 19)
    t.end()


def norm_layer(t, name, r_area, f_bundle, ground, x_bundles):
    t.w('%s 1.00\n' % name)
    t.begin()
    fields(t, [('r area', lambda: image_size(t, *r_area)), ('f bundle', f_bundle), ('ground', g(ground)),
               ('x bundles', x_bundles)], 12)
    t.end()


def biased_tanh_layer(t, name, r_area, bias_writer):
    t.w('%s 1.00\n' % name)
    t.begin()
    t.w('r area = ')
    image_size(t, *r_area)
    t.w('bias =   ')
    bias_writer()
    t.end()


def full_layer(t, name, f_area, r_area, weights, r_exp, int8):
    t.w('%s 1.00\n' % name)
    t.begin()
    if int8:
        fields(t, [('r exp', r_exp), ('f area', lambda: image_size(t, *f_area)), ('r area', lambda: image_size(t, *r_area)),
                   ('weight image arr', lambda: int8_image_arr(t, weights))], 19)
    else:
        fields(t, [('f area', lambda: image_size(t, *f_area)), ('r area', lambda: image_size(t, *r_area)),
                   ('weight image arr', lambda: float_image_arr(t, weights)),
                   ('grad image arr', lambda: float_image_arr(t, [])), ('r exp', r_exp)], 19)
    t.end()


def stack(t, name, layer_writers):
    t.w('%s 1.00\n' % name)
    t.begin()
    t.w('layer arr = ebs_ObjectArr size = %d\n' % len(layer_writers))
    for writer in layer_writers:
        t.w('ebs_ObjectRef to ')
        writer()
        t.w('\n')
    t.end()


def float_vec(values, digits=g):
    return 'ets_FloatVec size = %d ( %s )' % (len(values), ', '.join(digits(v) for v in values))


def float_alt(t, mat, vec, digits=g):
    t.w('ets_FloatAlt 1.00\n')
    t.w('mat = ets_FloatMat ets_FloatVecArr version = 1.00\n')
    t.w('size = %d (\n' % len(mat))
    t.w(', \n'.join(float_vec(row, digits) for row in mat) + ' )\n')
    t.w('vec = %s\n' % float_vec(vec, digits))


def spatial_graph(t, nodes):
    t.w('egp_SpatialGraph 1.01\n')
    t.w('raw tag = "" spatial tag = ""\n')
    t.w('principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n')
    t.w('nodes: \n')
    for node_id, x, y in nodes:
        t.w('  id = %4d bf = 0X80000000 pos = ( %s, %s, 0 )\n' % (node_id, g(x), g(y)))
    t.w('end_of_nodes\n')


def specs(t, trans_dev, scale_dev, roll_dev, id1, id2, value):
    t.w('vlf_Specs 1.01\n')
    for label, v in [('tilt', 0), ('pan', 0), ('roll', 0), ('tilt dev', 0), ('pan dev', 0), ('roll dev', roll_dev),
                     ('trans dev', trans_dev), ('scale dev', scale_dev)]:
        t.w((label + ' = ').ljust(12) + g(v) + '\n')
    t.w('ref distance = vde_RefDistance 1.00\n')
    t.w('id1 =  %d\n' % id1)
    t.w('id2 =  %d\n' % id2)
    t.w('value = %s\n' % g(value))
    t.w('\n')


def ref(t, writer):
    """A reference field's value: "ebs_ObjectRef to " and the object, or
    NULL, and the line end."""
    if writer is None:
        t.w('ebs_ObjectRef to NULL \n')
    else:
        t.w('ebs_ObjectRef to ')
        writer()
        t.w('\n')


def net_tracer(t, warp, net_writer, map_writer, graph_writer, specs_writer, indices, rej_thr, limits):
    t.w('vin_NetTracer 1.00\n')
    t.begin()
    act, x, y, ls, roll, tilt, pan, cos_roll = indices
    trans_limit, ls_limit, roll_limit, cos_limit = limits
    rows = [('warp input', 'true' if warp else 'false'),
            ('net', lambda: ref(t, net_writer)), ('vec map', lambda: ref(t, map_writer)),
            ('ref graph ref', lambda: ref(t, graph_writer)), ('specs ref', lambda: ref(t, specs_writer)),
            ('act index', act), ('x index', x), ('y index', y), ('l scale index', ls), ('roll index', roll),
            ('tilt index', tilt), ('pan index', pan), ('rej thr', g(rej_thr)), ('trans limit', g(trans_limit)),
            ('l scale limit', g(ls_limit)), ('roll limit', g(roll_limit)), ('cos roll index', cos_roll),
            ('cos roll limit', g(cos_limit))]
    fields(t, rows, 17)
    t.end()


def patch_size(t, w, h):
    t.w('vlf_PatchSize 1.00\n')
    t.w('width =           %d\n' % w)
    t.w('height =          %d\n' % h)
    t.w('\n')


def hit_logger(t, collect, prune, min_weight, pre_alloc):
    t.w('vlf_HitLogger 1.00\n')
    t.begin()
    t.w('collect distance = %s\n' % g(collect))
    t.w('prune distance =   %s\n' % g(prune))
    t.w('min weight =       %s\n' % g(min_weight))
    t.w('pre alloc =        %d\n' % pre_alloc)
    t.end()


def tiled_detector(t, p, scan_writer, local_writer):
    t.w('vlf_TiledDetector 1.03\n')
    t.begin()
    rows = [('min distance', g(p['min distance'])), ('max distance', g(p['max distance'])),
            ('quadrants', 'ebs_BoolArr size = 0 (  )'), ('scales per octave', p['scales per octave']),
            ('tile size', lambda: patch_size(t, *p['tile size'])),
            ('min image size', lambda: patch_size(t, -1, -1)),
            ('scan tracer', lambda: ref(t, scan_writer)), ('local tracer', lambda: ref(t, local_writer)),
            ('sensitivity', '0'),
            ('local logger', lambda: hit_logger(t, *p['local logger'])),
            ('global logger', lambda: hit_logger(t, *p['global logger'])),
            ('log2 scale to distance', g(p['log2 scale to distance'])), ('stage base', g(p['stage base'])),
            ('min stage', p['min stage']), ('sens scl op', lambda: ref(t, None)),
            ('patch width', p['patch width']), ('patch height', p['patch height']),
            ('shared data', lambda: ref(t, None))]
    fields(t, rows, 25)
    t.w('tiled method = %d\n' % p['tiled method'])
    t.end()


def read_float_parts(text):
    """The float images, the "r exp" values and the "vec = " vectors of a
    model text written by the writers above, each in the order of the text;
    numbers read as the library reads them."""
    lines = text.split('\n')
    images, exps, vecs = [], [], []
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        # an image stands alone in an array, or after its field's label
        if line.split()[-2:] == ['vin_Image', '1.00']:
            w = int(lines[i + 1].strip().split('=')[1])
            h = int(lines[i + 2].strip().split('=')[1])
            rows = [[library_float(v.strip()) for v in lines[i + 3 + r].strip().split(',')] for r in range(h)]
            images.append(np.array(rows, np.float32).reshape(h, w))
            i += 3 + h
            continue
        if line.startswith('r exp ='):
            exps.append(int(line.split('=')[1]))
        elif line.startswith('vec = ets_FloatVec'):
            inner = line[line.index('(') + 1:line.rindex(')')]
            vecs.append(np.array([library_float(v.strip()) for v in inner.split(',')], np.float32))
        i += 1
    return images, exps, vecs
