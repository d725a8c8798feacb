#ifndef TESTS_API_TINY_MODELS_H
#define TESTS_API_TINY_MODELS_H

#include <string>

// A detector module in text whose tiled detector runs a tiny 8-bit network:
// an 8 x 8 window, one fully connected output of centre-surround weights
// (the inner 6 x 6 at 16, the ring at -20, exponent -7) and a biased tanh of
// bias -2. A bright square of 4 to 6 window pixels inside the inner part of
// a dark window gives tanh( 3.5 - 2 ) or more; an even window, bright or
// dark, about tanh( -2 ). The reference graph has two nodes 4 window pixels
// apart, the reference distance.
inline std::string tinyDetectorModule( bool passColourA )
{
    std::string weightsL;
    for( int yL = 0; yL < 8; ++yL )
    {
        for( int xL = 0; xL < 8; ++xL ) weightsL += xL >= 1 && xL < 7 && yL >= 1 && yL < 7 ? " 16" : " -20";
        weightsL += "\n";
    }
    const std::string netL =
        "vin_Int8NetStack 1.00 { layer arr = ebs_ObjectArr size = 2\n"
        "ebs_ObjectRef to vin_FullInt8Layer 1.00 { r exp = -4 f area = vin_ImageSize 1.00 { w = 8 h = 8 }\n"
        "r area = vin_ImageSize 1.00 { w = 1 h = 1 }\n"
        "weight image arr = vin_Int8ImageArr 1.00 { vin_Int8Image 1.00 { width = 8 height = 8 exp = -7\n" +
        weightsL +
        "} } }\n"
        "ebs_ObjectRef to vin_BiasedTanhInt8Layer 1.00 { r area = vin_ImageSize 1.00 { w = 1 h = 1 }\n"
        "bias = vin_Int8Image 1.00 { width = 1 height = 1 exp = -5 -64 } } }\n";
    const std::string tracerL =
        "vin_NetTracer 1.00 { net = ebs_ObjectRef to " + netL +
        "ref graph ref = ebs_ObjectRef to egp_SpatialGraph 1.01 raw tag = \"\" spatial tag = \"\"\n"
        "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
        "nodes:\nid = 0 bf = 0X80000000 pos = ( -2, 0, 0 )\nid = 1 bf = 0X80000000 pos = ( 2, 0, 0 )\nend_of_nodes\n"
        "specs ref = ebs_ObjectRef to vlf_Specs 1.01 tilt = 0 pan = 0 roll = 0 tilt dev = 0 pan dev = 0 roll dev = 0 "
        "trans dev = 0 scale dev = -1 ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = 4\n"
        "act index = 0 rej thr = 0.8 }\n";
    return "vde_DetectorModule\n"
           "epi_Module version = 2.01\nmodule id = 3\nprocess approved only = true\n"
           "1.02\n"
           "detector = ebs_ObjectRef to vlf_TiledDetector 1.03 {\n"
           "min distance = 8 max distance = -1\n"
           "quadrants = ebs_BoolArr size = 4 ( true, false, false, false )\n"
           "scales per octave = 4\n"
           "tile size = vlf_PatchSize 1.00 width = 2 height = 2\n"
           "min image size = vlf_PatchSize 1.00 width = 8 height = 8\n"
           "scan tracer = ebs_ObjectRef to " +
           tracerL + "local tracer = ebs_ObjectRef to " + tracerL +
           "local logger = vlf_HitLogger 1.00 { collect distance = 4 prune distance = -1 min weight = 0 pre alloc = 64 }\n"
           "global logger = vlf_HitLogger 1.00 { collect distance = 6 prune distance = -1 min weight = 0 pre alloc = 64 }\n"
           "log2 scale to distance = 4\n"
           "stage base = 4 min stage = -1\n"
           "patch width = 8 patch height = 8\n"
           "tiled method = 1\n"
           "}\n"
           "shared data = ebs_ObjectRef to NULL\n"
           "scan region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )\n"
           "pass color image = " +
           std::string( passColourA ? "true" : "false" ) +
           "\n"
           "allow roll change = true\nallow pan change = false\nallow tilt change = false\n"
           "allow sensitivity change = true\nallow max objects change = false\n";
}

#endif
