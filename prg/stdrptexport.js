// Standard export program. When a report window has no export program of its own,
// the program offers to make one as a copy of this file (prg/ex_<window>.js); edit
// the copy to choose what is exported and how.
//
// What an export program sees:
//   cursor              the report cursor: cursor.fields (the field names),
//                       cursor.goTop(), cursor.skip(n), cursor.eof(), cursor.count(),
//                       cursor.value(name) (numbers as numbers), cursor.text(name)
//                       (exact text)
//   askfile(".csv")     asks for the file to write, proposed in the export folder;
//                       "" when the clerk cancels
//   writecsv(file)      writes every row of the cursor to a CSV file: the columns
//                       the report prints, headed as it heads them
//   written(file)       tells the clerk where the file went
//   shellopen(file)     opens a file with the desktop's program for it
//   tempfile("F")       a new name in the temporary folder
//   msgbox(text)        a message; the first letter chooses its kind ("S", "W", "Y", ...)
//   getmark(pos, len)   a setting of the first settings string

var file = askfile(".csv");
if (file !== "" && writecsv(file)) {
    written(file);
    shellopen(file);
}
