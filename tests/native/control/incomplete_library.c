/* A control library that lacks its prepare entry: the client must refuse to use it. */
#include <stddef.h>

char* quorl_unified_control_call(const char* request) {
  (void)request;
  return NULL;
}

void quorl_unified_control_free(char* text) {
  (void)text;
}
