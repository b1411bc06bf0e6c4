#!/usr/bin/env bash
# owner-check-finds-faults.sh PERL - check-cmake-owners.pl on a small tree
# of three folders: it passes while each CMake file names its own files and
# the other folders' CMake files, and names each planted name of another
# folder's file, however the path is spelled.
set -uo pipefail
PERL=$1
CHECK="$(dirname "$0")/check-cmake-owners.pl"
. "$(dirname "$0")/fixture.sh"

mkdir -p "$TREE/app" "$TREE/lib/shared" "$TREE/data"
echo 'add_subdirectory(lib/shared)' >"$TREE/CMakeLists.txt"
echo 'add_subdirectory(app)' >>"$TREE/CMakeLists.txt"
echo 'set(SHARED_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Shared.cpp)' >"$TREE/lib/shared/Sources.cmake"
echo 'include(Sources.cmake)' >"$TREE/lib/shared/CMakeLists.txt"
touch "$TREE/lib/shared/Shared.cpp" "$TREE/app/Main.cpp" "$TREE/data/table.txt"
cat >"$TREE/app/CMakeLists.txt" <<'CMAKE'
# ../lib/shared/Shared.cpp in a comment names nothing.
include(${CMAKE_CURRENT_SOURCE_DIR}/../lib/shared/Sources.cmake)
add_executable(App Main.cpp ${SHARED_SOURCES})
add_subdirectory(../lib/shared shared)
CMAKE
cp "$TREE/app/CMakeLists.txt" "$TREE/app/clean"

check()
{
    expect "$1" "$2" "$3" "$PERL" "$CHECK" "$TREE"
}

check "own files and other folders' CMake files" 0 "4 CMake files name only their own folders' files"

# Each planted line in turn, in the clean file.
plant()
{
    cp "$TREE/app/clean" "$TREE/app/CMakeLists.txt"
    echo "$2" >>"$TREE/app/CMakeLists.txt"
    check "$1" 1 "$3"
}
plant "a relative path" 'target_sources(App PRIVATE ../lib/shared/Shared.cpp)' \
    "app/CMakeLists.txt names lib/shared/Shared.cpp, which lib/shared/ owns"
plant "from the project's top" 'target_sources(App PRIVATE ${PROJECT_SOURCE_DIR}/lib/shared/Shared.cpp)' \
    "app/CMakeLists.txt names lib/shared/Shared.cpp, which lib/shared/ owns"
plant "through a variable set to a folder" \
    "$(printf '%s\n%s' 'set(shared ${CMAKE_CURRENT_SOURCE_DIR}/../lib/shared)' 'target_sources(App PRIVATE "${shared}/Shared.cpp")')" \
    "app/CMakeLists.txt names lib/shared/Shared.cpp, which lib/shared/ owns"
plant "a file of the top folder" 'configure_file(${CMAKE_SOURCE_DIR}/data/table.txt table.txt COPYONLY)' \
    "app/CMakeLists.txt names data/table.txt, which ./ owns"
plant "a directory inside another folder" 'install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share)' \
    "app/CMakeLists.txt names data, which ./ owns"

[ "$nFailed" = 0 ] && echo "the owner check passes its own files and names each planted one"
[ "$nFailed" = 0 ]
