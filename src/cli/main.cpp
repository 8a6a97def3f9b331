// Replaced by the command-line front end; kept minimal so the tree builds.
int main() { return 0; }
