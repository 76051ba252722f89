/* The application's resources, compiled by rescompile, in a section of their own that
   BResources finds in the executable file. */
    .section .tvk_rsrc, "a"
    .incbin RESOURCE_BLOB

    /* No executable stack is needed. */
    .section .note.GNU-stack, "", @progbits
