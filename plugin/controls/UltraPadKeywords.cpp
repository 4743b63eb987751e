// Word lists of the editor's six languages, each word followed by ';'.
#include "controls/UltraPadKeywords.h"

namespace ultrapad {

// C
const char kKeywords1[] =
    "auto;__asm;__based;break;case;__cdecl;char;const;continue;__declspec;default;dllexport;"
    "dllimport;do;double;__except;else;enum;extern;__fastcall;__finally;float;for;goto;__inline;"
    "__int8;__int16;__int32;__int64;if;int;__leave;long;naked;register;return;__stdcall;short;signed;"
    "sizeof;static;struct;switch;__try;thread;typedef;union;unsigned;void;volatile;while;#define;"
    "#elif;#else;#endif;#error;#if;#ifdef;#ifndef;#import;#include;#line;#pragma;#undef;#using;once;"
    "pack;";

// C++
const char kKeywords2[] =
    "__abstract;__alignof;__asm;__assume;__based;__box;__cdecl;__declspec;__delegate;__event;"
    "__except;__fastcall;__finally;__forceinline;__gc;__hook;__identifier;__if_exists;"
    "__if_not_exists;__inline;__int8;__int16;__int32;__int64;__interface;__leave;__m64;__m128;"
    "__m128d;__m128i;__multiple_inheritance;__nogc;__noop;__pin;__property;__raise;__sealed;"
    "__single_inheritance;__stdcall;__super;__try_cast;__try;__except;__finally;__unhook;__uuidof;"
    "__value;__virtual_inheritance;__w64;bool;break;case;catch;char;class;const;const_cast;continue;"
    "default;delete;deprecated;dllexport;dllimport;do;double;dynamic_cast;else;enum;explicit;extern;"
    "false;float;for;friend;goto;if;inline;int;long;mutable;naked;namespace;new;noinline;noreturn;"
    "nothrow;novtable;operator;private;property;protected;public;register;reinterpret_cast;return;"
    "selectany;short;signed;sizeof;static;static_cast;struct;switch;template;this;thread;throw;true;"
    "try;typedef;typeid;typename;union;unsigned;using;uuid;virtual;void;volatile;__wchar_t;wchar_t;"
    "while;#define;#elif;#else;#endif;#error;#if;#ifdef;#ifndef;#import;#include;#line;#pragma;"
    "#undef;#using;auto_rename;auto_search;embedded_idl;exclude;once;pack;";
// Constants of syntax type 2, matched with their case, so NULL takes the constant colour and null
// does not. SetWordList cuts the list at each ';', and the one at the end adds no empty word.
// FindWord wants no letter on either side: NULL is found in "NULL)" but not in "NULLABLE".
// ColourToken stops at the first word of the list that fits, so in the token "TRUE|FALSE" it
// colours TRUE. Lower-case true and false are in the keyword list and take the keyword colour.
const char kConstants2[] = "TRUE;FALSE;NULL;";

// HTML tags
const char kKeywords3[] =
    "<a>;</a>;<a;<acronym>;</acronym>;<acronym;<address>;</address>;<address;<applet>;</applet>;"
    "<applet;<area>;</area>;<area;<b>;</b>;<b;<base>;</base>;<base;<baseFont>;</baseFont>;<baseFont;"
    "<bdo>;</bdo>;<bdo;<bgSound>;</bgSound>;<bgSound;<big>;</big>;<big;<blockQuote>;</blockQuote>;"
    "<blockQuote;<body>;</body>;<body;<br>;</br>;<br;<button>;</button>;<button;<caption>;</caption>;"
    "<caption;<center>;</center>;<center;<cite>;</cite>;<cite;<code>;</code>;<code;<col>;</col>;<col;"
    "<colGroup>;</colGroup>;<colGroup;<comment>;</comment>;<comment;<custom>;</custom>;<custom;<dd>;"
    "</dd>;<dd;<del>;</del>;<del;<dfn>;</dfn>;<dfn;<dir>;</dir>;<dir;<div>;</div>;<div;<dl>;</dl>;"
    "<dl;<dt>;</dt>;<dt;<em>;</em>;<em;<embed>;</embed>;<embed;<fieldSet>;</fieldSet>;<fieldSet;"
    "<font>;</font>;<font;<form>;</form>;<form;<frame>;</frame>;<frame;<frameSet>;</frameSet>;"
    "<frameSet;<head>;</head>;<head;<hn>;</hn>;<hn;<hr>;</hr>;<hr;<html>;</html>;<html;<i>;</i>;<i;"
    "<iframe>;</iframe>;<iframe;<img>;</img>;<img;<input>;</input>;<input;<ins>;</ins>;<ins;"
    "<isIndex>;</isIndex>;<isIndex;<kbd>;</kbd>;<kbd;<label>;</label>;<label;<legend>;</legend>;"
    "<legend;<li>;</li>;<li;<link>;</link>;<link;<listing>;</listing>;<listing;<map>;</map>;<map;"
    "<marquee>;</marquee>;<marquee;<menu>;</menu>;<menu;<meta>;</meta>;<meta;<noBR>;</noBR>;<noBR;"
    "<noFrames>;</noFrames>;<noFrames;<noScript>;</noScript>;<noScript;<object>;</object>;<object;"
    "<ol>;</ol>;<ol;<optGroup>;</optGroup>;<optGroup;<option>;</option>;<option;<p>;</p>;<p;<param>;"
    "</param>;<param;<plainText>;</plainText>;<plainText;<pre>;</pre>;<pre;<q>;</q>;<q;<rt>;</rt>;"
    "<rt;<ruby>;</ruby>;<ruby;<s>;</s>;<s;<samp>;</samp>;<samp;<script>;</script>;<script;<select>;"
    "</select>;<select;<small>;</small>;<small;<span>;</span>;<span;<strike>;</strike>;<strike;"
    "<strong>;</strong>;<strong;<style>;</style>;<style;<sub>;</sub>;<sub;<sup>;</sup>;<sup;<table>;"
    "</table>;<table;<tBody>;</tBody>;<tBody;<td>;</td>;<td;<textArea>;</textArea>;<textArea;<tFoot>;"
    "</tFoot>;<tFoot;<th>;</th>;<th;<tHead>;</tHead>;<tHead;<title>;</title>;<title;<tr>;</tr>;<tr;"
    "<tt>;</tt>;<tt;<u>;</u>;<u;<ul>;</ul>;<ul;<var>;</var>;<var;<wbr>;</wbr>;<wbr;<xml>;</xml>;<xml;"
    "<xmp>;</xmp>;<xmp;<h1>;</h1>;<h1;<h2>;</h2>;<h2;<h3>;</h3>;<h3;<h4>;</h4>;<h4;<h5>;</h5>;<h5;"
    "<h6>;</h6>;<h6;<;/>;>;";

// JScript
const char kKeywords4[] =
    "break;catch;@cc_on;continue;debugger;do;else;@elif;@else;@end;for;function;in;@if;if;return;"
    "switch;@set;this;throw;try;var;while;with;";
// Constants of syntax type 4, compared without regard to case: SetWordList stores them in lower
// case and ColourToken lowers the token, so Null and NULL fit as well. In the token "x=null;" the
// word is found at 2 and bytes 2 to 5 are coloured, as '=' and ';' are not letters; "isnull" has a
// letter before the word and is passed over. Inside quotes the string colour is painted afterwards
// and wins. A word cannot hold a ';' itself, since that separates the words.
const char kConstants4[] = "true;false;null;";

// SQL
const char kKeywords5[] =
    "@@IDENTITY;ENCRYPTION;ORDER;ADD;END;ALL;ERRLVL;OVER;ALTER;ESCAPE;PERCENT;AND;EXCEPT;PLAN;ANY;"
    "EXEC;PRECISION;AS;EXECUTE;PRIMARY;EXISTS;PRINT;AUTHORIZATION;EXIT;PROC;EXPRESSION;PROCEDURE;"
    "BACKUP;FETCH;PUBLIC;BEGIN;FILE;RAISERROR;BETWEEN;FILLFACTOR;READ;ASC;BREAK;FOR;READTEXT;BROWSE;"
    "FOREIGN;RECONFIGURE;BULK;FREETEXT;REFERENCES;BY;FREETEXTTABLE;REPLICATION;CASCADE;FROM;RESTORE;"
    "CASE;RESTRICT;CHECK;FUNCTION;RETURN;CHECKPOINT;GOTO;REVOKE;CLOSE;GRANT;CLUSTERED;GROUP;ROLLBACK;"
    "COALESCE;HAVING;ROWCOUNT;COLLATE;HOLDLOCK;ROWGUIDCOL;COLUMN;IDENTITY;RULE;COMMIT;"
    "IDENTITY_INSERT;SAVE;COMPUTE;IDENTITYCOL;SCHEMA;CONSTRAINT;IF;SELECT;CONTAINS;IN;SESSION_USER;"
    "CONTAINSTABLE;INDEX;SET;CONTINUE;SETUSER;INSERT;SHUTDOWN;INTERSECT;SOME;CREATE;INTO;STATISTICS;"
    "IS;CURRENT;JOIN;SYSTEM_USER;CURRENT_DATE;KEY;TABLE;CURRENT_TIME;KILL;TEXTSIZE;CURRENT_TIMESTAMP;"
    "THEN;CURRENT_USER;LIKE;TO;CURSOR;LINENO;TOP;DATABASE;LOAD;TRAN;DATABASEPASSWORD;TRANSACTION;"
    "DATEADD;TRIGGER;DATEDIFF;NATIONAL;TRUNCATE;DATENAME;NOCHECK;TSEQUAL;DATEPART;NONCLUSTERED;UNION;"
    "DBCC;NOT;UNIQUE;DEALLOCATE;UPDATE;DECLARE;NULLIF;UPDATETEXT;DEFAULT;OF;USE;DELETE;OFF;USER;DENY;"
    "OFFSETS;VALUES;DESC;ON;VARYING;DISK;OPEN;VIEW;DISTINCT;OPENDATASOURCE;WAITFOR;DISTRIBUTED;"
    "OPENQUERY;WHEN;DOUBLE;OPENROWSET;WHERE;DROP;OPENXML;WHILE;DUMP;OPTION;WITH;ELSE;OR;WRITETEXT;";
// Constants of syntax type 5, stored in lower case and compared that way; the completion list
// offers them in that form. DATEADD, IDENTITY and some others are also keywords, and the constant
// colour, painted later, wins. Likewise KEY and COLUMN first colour parts of KEY_COLUMN_USAGE, as
// an underscore is no letter, and then the constant covers all 16 bytes. CHAR stands before
// VARCHAR, but the test for a letter before a word keeps it from claiming the end of
// "varchar(50)", so the search goes on to VARCHAR.
const char kConstants5[] =
    "INNER;OUTER;CROSS;FULL;LEFT;RIGHT;TRUE;FALSE;NULL;COLUMNS;INDEXES;KEY_COLUMN_USAGE;DECIMAL;"
    "PROVIDER_TYPES;TABLES;TABLE_CONSTRAINTS;BIGINT;INTEGER;SMALLINT;TINYINT;BIT;NUMERIC;MONEY;CHAR;"
    "VARCHAR;FLOAT;REAL;DATETIME;NCHAR;NVARCHAR;NTEXT;BINARY;VARBINARY;IMAGE;UNIQUEIDENTIFIER;"
    "IDENTITY;ROWGUIDCOL;AVG;MAX;MIN;SUM;COUNT;DATEADD;DATEDIFF;DATENAME;DATEPART;GETDATE;ABS;ACOS;"
    "ASIN;ATAN;ATN2;CEILING;COS;COT;DEGREES;EXP;FLOOR;LOG;LOG10;PI;POWER;RADIANS;RAND;ROUND;SIGN;SIN;"
    "SQRT;TAN;NCHAR;CHARINDEX;LEN;LOWER;LTRIM;PATINDEX;REPLACE;REPLICATE;RTRIM;SPACE;STR;STUFF;"
    "SUBSTRING;UNICODE;UPPER;CONVERT;";

// merge control files
const char kKeywords6[] =
    "inputfolder;outputfolder;document;bookmark;copybookmarks;copybookmarkstolevel;page;pagerange;"
    "filter;report;password;author;keywords;subject;title;pagemode;script;scriptfile;reportfile;"
    "duplicate;portfolio;overwrite;subfolders;padtoeven;evenpagesonly;oddpagesonly;"
    "duplicatepagesinterleave;numpagestointerleave;interleavepages;extractnth;filename;filepath;"
    "skipmissing;flattenforms;renamefields;sortingorder;createtoc;tocstyle;";
// Constants of syntax type 6, matched with their case: yes fits and Yes does not. The last word
// has no ';' after it, and SetWordList takes what is left as a word; a word added behind it needs
// a ';' in between, or the two become one. A letter before a constant rules it out, so "no" is not
// found in "piano"; the keywords of this type are not held to that test. A letter after it rules
// it out too, as in "notes".
const char kConstants6[] = "<begindoc>;<enddoc>;descending;ascending;yes;no";

}  // namespace ultrapad
