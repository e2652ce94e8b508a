# pictavo_write_link_listing(<file>)
# Writes, once the build is generated, every target built from this source
# tree with its folder, its sources, its own include folders and the
# libraries it links directly (not what those bring along), for the layer
# check in check_links.py.  Call it after every target is defined.
function(pictavo_write_link_listing output)
  set(folders ${CMAKE_SOURCE_DIR})
  set(content "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      string(APPEND content
        "target\t${target}\n"
        "type\t${type}\n"
        "folder\t$<TARGET_PROPERTY:${target},SOURCE_DIR>\n"
        "sources\t$<TARGET_PROPERTY:${target},SOURCES>\n"
        "includes\t$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>\n"
        "links\t$<TARGET_PROPERTY:${target},LINK_LIBRARIES>\n")
    endforeach()
  endwhile()
  file(GENERATE OUTPUT ${output} CONTENT "${content}")
endfunction()
