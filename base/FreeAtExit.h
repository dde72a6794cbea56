// KVSA_FREE_AT_EXIT is defined in sanitizer builds. Objects that a normal run
// leaves to the process exit (freeing them entry by entry would only cost
// time) are destroyed there instead, so that the leak checker sees every
// allocation freed and a use after free is caught.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KVSA_FREE_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KVSA_FREE_AT_EXIT 1
#endif
#endif
