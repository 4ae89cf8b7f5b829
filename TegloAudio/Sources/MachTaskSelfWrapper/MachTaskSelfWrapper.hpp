#pragma once
// The calling process's own task, for the kernel queries of its memory use. Linux has no task
// ports: the task is named by the process id, which the /proc queries take.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The process's own task name (its process id); cannot fail and keeps no state.
uint32_t get_current_task_port(void);

#ifdef __cplusplus
}
#endif
