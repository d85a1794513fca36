# The browser build: qz's core compiled to WebAssembly with emscripten (make web, through
# scripts/build-web, which also copies the page of web/ beside it). It has no terminal or
# window front end, no libpng (the page encodes its screenshots itself), no SDL (the page
# sounds the speaker through Web Audio) and no x86 emulator library (machine code is
# skipped with a notice). src/web/ is its composition root; host/web_front_end.h the
# front end.
#
# The run loop gives the browser its turn at every wait and every few milliseconds of work
# through Asyncify: the waits of the machine sleep in place (the page wakes them on a key),
# so the interpreter keeps its one loop and its call stack as on every other host.

if(NOT QZ_FONTGEN_EXECUTABLE)
  message(FATAL_ERROR "The browser build needs QZ_FONTGEN_EXECUTABLE, a qz_fontgen built for "
                      "this machine (scripts/build-web passes it).")
endif()
include(cmake/Fonts.cmake)

file(GLOB_RECURSE QZ_WEB_SOURCES CONFIGURE_DEPENDS
  src/machine/*.cpp src/program/*.cpp src/runtime/*.cpp src/expr/*.cpp src/console/*.cpp
  src/graphics/*.cpp src/files/*.cpp src/interp/*.cpp src/startup/*.cpp src/web/*.cpp)
list(FILTER QZ_WEB_SOURCES EXCLUDE REGEX "/fontgen/|/machine/cp437\\.cpp$")
# Of the host layer only what the page uses: the renderer, the key table and the page's
# front end; of the app layer the option parser.
list(APPEND QZ_WEB_SOURCES
  src/host/display_image.cpp src/host/keymap.cpp src/host/terminal_keys.cpp
  src/host/window_layout.cpp src/host/web_keys.cpp src/host/web_front_end.cpp
  src/app/options.cpp)

# RunEnded unwinds the run: exceptions are caught (emscripten's JavaScript-based kind, the
# one Asyncify can sleep through).
add_compile_options(-fexceptions)
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/web/web_compat.h)

add_executable(qz ${QZ_WEB_SOURCES})
set_target_properties(qz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
target_include_directories(qz PRIVATE src)
target_compile_definitions(qz PRIVATE QZ_VERSION="${PROJECT_VERSION}")
target_link_libraries(qz PRIVATE qz_fonts)
target_link_options(qz PRIVATE
  -fexceptions
  # One factory, createQz(options), for each run: every run starts from a fresh module.
  -sMODULARIZE=1 -sEXPORT_NAME=createQz -sENVIRONMENT=web,node
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=['qz_page_sleep']"
  # The chain of decoded lines never waits (src/interp/decoded_line.cpp): uninstrumented, the
  # page's busy loops run faster.
  "-sASYNCIFY_REMOVE=['qz::run_decoded_lines(qz::Interpreter&)']"
  # A function with one caller stays a function of its own when it is large: the browser
  # optimises a function once the code it has run adds up (counted by its size at each call),
  # so that a large one called a few hundred times between a chain's runs is optimised in the
  # background for tens of milliseconds, time the lesson's own statements then lack.
  "-sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=200"
  "-sEXPORTED_FUNCTIONS=['_main','_qz_web_key','_qz_web_stop','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','stringToUTF8','lengthBytesUTF8']")
