// Linked with the whole of one library and only what that library may use.
int main() {
  return 0;
}
