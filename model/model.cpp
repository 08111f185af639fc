// Anchor unit of kes_model; the model's units are added beside it.
#include "model/lists.h"
