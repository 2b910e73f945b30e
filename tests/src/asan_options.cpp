// Tests provoke allocations that can never succeed; under the address sanitizer they
// must come back as a null pointer (and so as imageError cause 3) instead of ending
// the test program.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
