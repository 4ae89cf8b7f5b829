// The TorchScript backend as a library of its own, which a program opens on its first model
// load. Its references to the model runtime resolve to the program's own copy, which the
// program exports for it.
#include "TegloTorchScript/TorchScriptBackend.hpp"

extern "C" __attribute__((visibility("default"))) const teglo::ModelBackendLoader* teglo_torchscript_loader() {
    static const teglo::ModelBackendLoader loader = teglo::TorchScript::loader();
    return &loader;
}
