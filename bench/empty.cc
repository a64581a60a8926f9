// An empty program: under Wine its run is Wine's own start-up and ending,
// which the Windows benchmark takes out of every figure.
int main() { return 0; }
