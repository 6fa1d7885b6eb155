# Writes OUTPUT, a C++ file that holds every lesson of LESSONS (a list of .md files) as it stands,
# for builtInLessons() (studio/lesson.hpp): the programs carry their lessons and look for no file.
#   cmake -DOUTPUT=... -DLESSONS="a.md;b.md" -P embed_lessons.cmake
set(code "// Made by cmake/embed_lessons.cmake from lessons/*.md: the lessons built into the programs.\n")
string(APPEND code "#include \"studio/lesson.hpp\"\n\nnamespace clothsim {\n\nnamespace {\n\n")
string(APPEND code "constexpr LessonSource sources[] = {\n")
list(SORT LESSONS)
foreach(file IN LISTS LESSONS)
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} text)
  if(text MATCHES "\\)lesson\"")
    message(FATAL_ERROR "${file} holds )lesson\", which ends the text it is built into")
  endif()
  string(APPEND code "    {\"${name}\", R\"lesson(${text})lesson\"},\n")
endforeach()
string(APPEND code "};\n\n}  // namespace\n\n")
string(APPEND code "std::span<const LessonSource> builtInLessons() { return sources; }\n\n}  // namespace clothsim\n")
file(WRITE ${OUTPUT}.new "${code}")
# Rewritten only when it changes, so that nothing is built again for nothing.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
