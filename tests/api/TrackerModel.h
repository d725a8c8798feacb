#ifndef TESTS_API_TRACKER_MODEL_H
#define TESTS_API_TRACKER_MODEL_H

#include <string>

// A tracking model in text: a tracker module (module id as given, process
// approved only) with the tracker field's text as given, roll changes
// allowed and no other, and box parameters of aspect ratio 1 and scale 1.
inline std::string trackerModuleText( int moduleIdA, const std::string& trackerA )
{
    return "vde_TrackerModule\n"
           "epi_Module version = 2.01\n"
           "module id = " +
           std::to_string( moduleIdA ) +
           "\n"
           "process approved only = true\n"
           "1.02\n"
           "tracker = " +
           trackerA +
           "pass color image = false\n"
           "allow region change = false\n"
           "allow roll change = true\n"
           "allow pan change = false\n"
           "allow tilt change = false\n"
           "allow sensitivity change = false\n"
           "allow smoothness change = false\n"
           "allow quality change = false\n"
           "box param = vde_BoxParam 1.01 aspect ratio = 1 scale = 1 offset = ( 0, 0 )\n";
}

#endif
