#include "GraphTest.h"
