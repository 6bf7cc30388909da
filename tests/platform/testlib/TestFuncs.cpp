// A library for the tests of functions found by name; built twice, as the
// program's plugin and as a library of the same name elsewhere.
extern "C" __attribute__((visibility("default"))) int TestAdd(int a, int b)
{
    return a + b + TESTFUNCS_BIAS;
}
