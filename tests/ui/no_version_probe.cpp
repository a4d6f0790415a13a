// A program file without version information, for the version-text test.
int main() { return 0; }
