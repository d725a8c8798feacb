// The perceptron library's class table, create function and initialisation.

#include "NeuralNet/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "NeuralNet/BoostedClassifier.h"
#include "NeuralNet/FastMlpNet.h"
#include "NeuralNet/LearnParam.h"
#include "NeuralNet/MlpNet.h"
#include "Tensor/ClassRegistry.h"

// Expands the ENN_CLASSES list into the class table and enn_create, which needs the creatable
// classes' headers above, and has enn_init() register that table once per process, after
// ets_init() has run.
EBS_DEFINE_CLASS_TABLE( ENN_CLASSES, enn_ClassNumber, enn_create, enn_CLASS_COUNT );

namespace
{

constinit ebs_Once perceptronInitS;

} // namespace

void enn_init()
{
    perceptronInitS.run(
        []
        {
            ets_init();
            registerClassTable( ebs_registerLib );
        } );
}
