// The executable the test prelude is precompiled for: it compiles as the test sources do, so each
// GoogleTest executable reuses its precompiled header. It is built, never run.
int main()
{
    return 0;
}
