/* The main database of QelvLetter as a fresh installation ships it.
   MakeDatabase creates the file (page size 16384, default character set UTF8, dialect 3)
   and runs this script on it. */
SET SQL DIALECT 3;

/* Domains the tables and the in-program schema steps name. */
CREATE DOMAIN UINT64 AS BIGINT;
CREATE DOMAIN UNAMEID AS VARCHAR(64) CHARACTER SET UTF8;
/* Long enough for a log message of 512 characters plus "..." with room to spare. */
CREATE DOMAIN UMEMOID AS VARCHAR(700) CHARACTER SET UTF8;

CREATE SEQUENCE GEN_PP_ITEMS_ID;
CREATE SEQUENCE GEN_PP_CONFIG_ID;
CREATE SEQUENCE GEN_PP_APP_ID_1;
CREATE SEQUENCE GEN_PP_APP_ID_2;
CREATE SEQUENCE GEN_PP_APP_ID_3;
CREATE SEQUENCE GEN_PP_APP_ID_4;
CREATE SEQUENCE GEN_PP_APP_ID_5;
CREATE SEQUENCE GEN_PP_APP_ID_6;
CREATE SEQUENCE GEN_PP_APP_ID_7;
CREATE SEQUENCE GEN_PP_APP_ID_8;
CREATE SEQUENCE GEN_PP_APP_ID_9;
CREATE SEQUENCE GEN_PP_APP_ID_10;

/* Schema versions applied by the upgrade program; QelvLetter needs at least 3. */
CREATE TABLE PP_VER (
  SID UINT64,
  VER INTEGER,
  DESCRIPT VARCHAR(1024)
);

/* Program-wide settings, one row per CONFIGID. */
CREATE TABLE PP_CONFIG (
  ID UINT64,
  CONFIGID INTEGER,
  CONFIG_CVALUE VARCHAR(1024),
  CONFIG_IVALUE INTEGER
);

/* The application log, made by the same statements as the program's own schema step. */
create table PP_Log (ID   UINT64, Appid   UINT64, OpName UNAMEID, Dt  TIMESTAMP, iGroup BIGINT, Msg UMEMOID);
  create asc index PP_Log_Index_1 on PP_Log (ID, Appid, OpName, Dt, Msg, iGroup);
  CREATE SEQUENCE GEN_PP_LOG;

INSERT INTO PP_VER (SID, VER, DESCRIPT) VALUES (GEN_ID(GEN_PP_ITEMS_ID, 1), 3, '初始数据库');
COMMIT;
