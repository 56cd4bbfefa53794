/* The area database of towns. MakeDatabase creates the file (page size 16384, default character
   set UTF8, dialect 3) and runs this script on it; the tables come with the address features. */
SET SQL DIALECT 3;
COMMIT;

/* Towns: the first 6 characters of code are the district's code, the first 9 the town's own. */
CREATE TABLE town (
  code VARCHAR(16),
  name VARCHAR(64)
);
COMMIT;
