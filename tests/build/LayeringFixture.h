// A file of the kernel's basic library that includes a header of the vision
// branch, which the kernel does not depend on: the layering check refuses it.
#include <vector>
#include "Basic/Types.h"
#include "v_Basic/ClassRegistry.h"
