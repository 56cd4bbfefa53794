/* The area database of towns. MakeDatabase creates the file (page size 16384, default character
   set UTF8, dialect 3) and runs this script on it; the tables come with the address features. */
SET SQL DIALECT 3;
COMMIT;
