# The file list of the include-layering check for its own tests; ALLOWED comes
# from the command line.
set(LIBRARY ebs)
set(FILES "${CMAKE_CURRENT_LIST_DIR}/LayeringFixture.h")
