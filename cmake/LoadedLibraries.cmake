# loaded_libraries(<program> <libraries-var> <problem-var>)
# What ldd lists for a built program, for the checks of what a program loads; <problem-var>
# is empty, or says why ldd could not tell.
function(loaded_libraries program libraries_var problem_var)
  execute_process(COMMAND ldd "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE libraries ERROR_VARIABLE libraries)
  set(problem "")
  if(NOT status EQUAL 0)
    set(problem "ldd ${program} failed:\n${libraries}\n")
  endif()
  set(${libraries_var} "${libraries}" PARENT_SCOPE)
  set(${problem_var} "${problem}" PARENT_SCOPE)
endfunction()
