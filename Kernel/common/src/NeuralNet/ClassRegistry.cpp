// The perceptron library's initialisation.

#include "NeuralNet/ClassRegistry.h"

#include "Basic/Once.h"

namespace
{

constinit ebs_Once perceptronInitS;

} // namespace

void enn_init()
{
    perceptronInitS.run( [] {} );
}
