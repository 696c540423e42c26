// Quorlen: wires the workspace, the seams and the main window together.
int main() { return 0; }
