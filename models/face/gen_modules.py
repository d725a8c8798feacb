#!/usr/bin/python3
"""Wraps the face model's tiled detector (face_detector.txt and
face_detector_float.txt beside this file) in the module models the main
road loads, written to models/:

- face-detector.txt: a detector module around the 8-bit tiled detector;
- face-detector-float.txt: the same around the float detector;
- face-tracker.txt: a tracker module around a multi-face tracker with the
  8-bit tiled detector, tracks of a scan revisor, a Gabor flow and an
  in-plane Kalman filter.

Nothing is trained here: the detectors are copied as they are, but for
the smallest eye distance they look for (MIN_DISTANCE). Plain Python, no
download:

    /usr/bin/python3 models/face/gen_modules.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.dirname(HERE)
# The smallest eye distance the modules look for, in pixels (faces from
# about 42 pixels a side). The model's own 12 also boxes parts of faces and
# small patches of texture, which score like faces: no confidence threshold
# separates them (the astronaut's face is among the lowest), a larger
# smallest face does.
MIN_DISTANCE = int(os.environ.get("FACE_MODULE_MIN_DISTANCE", "20"))
MIN_DISTANCE_LINE = "min distance =           12\n"


def detector(name, min_distance):
    with open(os.path.join(HERE, name)) as in_file:
        text = in_file.read()
    if text.count(MIN_DISTANCE_LINE) != 1:
        sys.exit("%s: not one line %r" % (name, MIN_DISTANCE_LINE))
    text = text.replace(MIN_DISTANCE_LINE, "min distance =           %d\n" % min_distance)
    return text.rstrip("\n") + "\n"


def graph_text(nodes):
    return ("egp_SpatialGraph 1.01 raw tag = \"\" spatial tag = \"\"\n"
            "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\nnodes:\n%s\nend_of_nodes\n") % (
        "\n".join("id = %d bf = 0X80000000 pos = ( %g, %g, 0 )" % n for n in nodes))


def detector_module_text(detector):
    return ("vde_DetectorModule\n"
            "epi_Module version = 2.01\nmodule id = 1\nprocess approved only = true\n"
            "1.02\n"
            "detector = ebs_ObjectRef to %s"
            "shared data = ebs_ObjectRef to NULL\n"
            "scan region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )\n"
            "pass color image = false\n"
            "allow roll change = true\nallow pan change = false\nallow tilt change = false\n"
            "allow sensitivity change = true\nallow max objects change = true\n") % detector


def tracker_module_text(detector):
    eyes = graph_text(((0, -12, 0), (1, 12, 0)))
    kalman = "ebs_ObjectRef to vtr_KalmanScalarFilter 1.00 p init = ( 4, 4, 0 ) q = ( 0.5, 0.5, 0 ) r = 1\n"
    tracker = ("vtr_MultiTracker 1.00\n"
               "detector = ebs_ObjectRef to %s"
               "track = ebs_ObjectRef to vtr_StdTrack 1.01\n"
               "revisor = ebs_ObjectRef to vtr_ScanRevisor 1.01\n"
               "region = vde_BoxParam 1.01 aspect ratio = 1 scale = 10 offset = ( 0, 0 ) pose offset = ( 0, 0, 0 )\n"
               "ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = 0\n"
               "size ratio = 1.5 roll range = 30 pan range = 0 sensitivity = 0\n"
               "flow = ebs_ObjectRef to vtr_GaborFlow 1.02\n"
               "gabor param = egc_GaborParam 1.00 levels = 3 directions = 8 maximum = 1.5708 factor = 0.707107 "
               "sigma = 6.28319 precision = 3\n"
               "ref graph = ebs_ObjectRef to %s"
               "ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = 32\n"
               "work width = 64 y offs = 0\n"
               "init cluster = ege_Cluster2D 1.00 size = 16\n%s\n"
               "disp iterations = 3 sim thr = 0.5 conf offset = -0.5 track type = ets_RIGID "
               "filter warp coord adjust = false\n"
               "filter = ebs_ObjectRef to vtr_RigidPlanarFilter 1.00\n"
               "ref graph = ebs_ObjectRef to %s"
               "x filter = %sy filter = %s"
               "scale filter = ebs_ObjectRef to NULL\nroll filter = ebs_ObjectRef to NULL\nsmoothness = 1\n"
               "graph sim thr = vtr_Range 1.00 min = 0.5 max = 0.9\n"
               "revision interval = vtr_Range 1.00 min = 0 max = 0\n"
               "quality = 0.5 smoothness = 0.5\n"
               "match graph sim thr = 0.3 identity graph sim thr = 0.8\n"
               "detection interval = vtr_Range 1.00 min = 0 max = 0\n"
               "region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )\n"
               "blind region = ebs_ObjectRef to vde_BoxParam 1.01 aspect ratio = 1 scale = 8 offset = ( 0, 0 ) "
               "pose offset = ( 0, 0, 0 )\n"
               "scale range = vtr_Range 1.00 min = 0 max = 0\n"
               "roll range = vtr_Range 1.00 min = -45 max = 45\n"
               "pan range = vtr_Range 1.00 min = 0 max = 0\n"
               "tilt range = vtr_Range 1.00 min = 0 max = 0\n"
               "detector sensitivity = 0 detector sensitivity offset = 0 quality = 1 smoothness = 0 "
               "frame rate = 30\n") % (
        detector, eyes, "\n".join("( %d, %d )" % (14 + 12 * (k % 4), 14 + 12 * (k // 4)) for k in range(16)),
        eyes, kalman, kalman)
    return ("vde_TrackerModule\n"
            "epi_Module version = 2.01\nmodule id = 1\nprocess approved only = true\n"
            "1.02\n"
            "tracker = ebs_ObjectRef to %s"
            "pass color image = false\n"
            "allow region change = true\nallow roll change = true\nallow pan change = false\n"
            "allow tilt change = false\nallow sensitivity change = true\nallow smoothness change = true\n"
            "allow quality change = true\n"
            "box param = vde_BoxParam 1.01 aspect ratio = 1 scale = 6 offset = ( 0, 0 )\n") % tracker


def main():
    detector8 = detector("face_detector.txt", MIN_DISTANCE)
    outputs = (("face-detector.txt", detector_module_text(detector8)),
               ("face-detector-float.txt", detector_module_text(detector("face_detector_float.txt", MIN_DISTANCE))),
               ("face-tracker.txt", tracker_module_text(detector8)))
    for name, text in outputs:
        with open(os.path.join(MODELS, name), "w") as out_file:
            out_file.write(text)


if __name__ == "__main__":
    main()
