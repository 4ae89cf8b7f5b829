#include "MachTaskSelfWrapper/MachTaskSelfWrapper.hpp"

#include <unistd.h>

extern "C" uint32_t get_current_task_port(void) { return static_cast<uint32_t>(::getpid()); }
