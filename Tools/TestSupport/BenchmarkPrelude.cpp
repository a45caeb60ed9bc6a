// The executable the benchmark prelude is precompiled for: it compiles as the benchmark sources do,
// so each Google Benchmark executable reuses its precompiled header. It is built, never run.
int main()
{
    return 0;
}
