// A shared object without the plug-in entry, for the loader's failure test.
extern "C" int VantrelNotAPlugin() {
    return 42;
}
