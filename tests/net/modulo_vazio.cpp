// A loadable module without the transport's entry, for the loader's tests.
extern "C" __attribute__((visibility("default"))) int quinvaraModuloSemTransporte()
{
    return 0;
}
