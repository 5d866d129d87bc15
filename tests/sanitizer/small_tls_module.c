/* A library with a small block of thread-local storage. Loaded with dlopen,
   its block is dynamic: the C library allocates it with malloc in each thread
   on that thread's first access. */
static __thread long values[4];

long* small_tls_values(void) { return values; }
