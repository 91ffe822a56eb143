-- The remote exam's filter parser. 条件串, a category's question filter, is never run as SQL
-- text: zv_exam_filter_sql reads it as a restricted filter over the classification columns and
-- writes the SQL itself from the tokens it accepted (columns from a fixed list, every value a
-- quoted literal). Not callable by pvn. Loaded after remote_exam_scoring.sql.

-- Reads a question filter and answers the SQL condition written from it over the alias q of
-- 总题库. Accepted: comparisons of a column (位置, 阶段, 类别, 性质, 难度, 试卷号, 用户号, 发表号,
-- 信誉度; bare or in brackets) with a quoted text or a number (=, <>, !=, <, >, <=, >=),
-- [NOT] LIKE a quoted text, [NOT] IN (values), IS [NOT] NULL, joined by AND, OR, NOT and
-- parentheses. Anything else raises 22023 (the filter cannot be read).
CREATE FUNCTION public.zv_exam_filter_sql(p_filter text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := coalesce(p_filter, '');
  n integer := length(s);
  i integer := 1;
  j integer;
  c text;
  tok text;
  kind text;
  m text[];
  out text := '';
  depth integer := 0;
  state text := 'operand';
  columns constant text[] := ARRAY['位置', '阶段', '类别', '性质', '难度', '试卷号', '用户号', '发表号', '信誉度'];
BEGIN
  IF btrim(s) = '' OR n > 2000 THEN
    RAISE EXCEPTION '条件串为空或太长。' USING ERRCODE = '22023';
  END IF;
  LOOP
    WHILE i <= n AND substr(s, i, 1) IN (' ', E'\t', E'\r', E'\n', '　') LOOP
      i := i + 1;
    END LOOP;
    EXIT WHEN i > n;
    c := substr(s, i, 1);
    IF c = '''' THEN
      tok := '';
      j := i + 1;
      LOOP
        IF j > n THEN
          RAISE EXCEPTION '条件串中的引号没有结束。' USING ERRCODE = '22023';
        END IF;
        IF substr(s, j, 1) = '''' THEN
          IF substr(s, j + 1, 1) = '''' THEN
            tok := tok || '''';
            j := j + 2;
          ELSE
            EXIT;
          END IF;
        ELSE
          tok := tok || substr(s, j, 1);
          j := j + 1;
        END IF;
      END LOOP;
      i := j + 1;
      kind := 'value';
    ELSIF c = '[' THEN
      j := strpos(substr(s, i + 1), ']');
      IF j = 0 THEN
        RAISE EXCEPTION '条件串中的方括号没有结束。' USING ERRCODE = '22023';
      END IF;
      tok := substr(s, i + 1, j - 1);
      i := i + j + 1;
      kind := 'word';
    ELSIF c IN ('(', ')', ',') THEN
      tok := c;
      kind := c;
      i := i + 1;
    ELSIF c IN ('=', '<', '>', '!') THEN
      m := regexp_match(substr(s, i, 2), '^(<>|!=|<=|>=|=|<|>)');
      IF m IS NULL THEN
        RAISE EXCEPTION '条件串中有不能识别的符号：%', c USING ERRCODE = '22023';
      END IF;
      tok := CASE WHEN m[1] = '!=' THEN '<>' ELSE m[1] END;
      i := i + length(m[1]);
      kind := 'cmp';
    ELSIF c ~ '^[-+0-9.]$' THEN
      m := regexp_match(substr(s, i, 40), '^([-+]?[0-9]+(\.[0-9]+)?)');
      IF m IS NULL THEN
        RAISE EXCEPTION '条件串中有不能识别的数：%', substr(s, i, 10) USING ERRCODE = '22023';
      END IF;
      tok := m[1];
      i := i + length(m[1]);
      kind := 'value';
    ELSE
      m := regexp_match(substr(s, i, 40), '^([A-Za-z_一-龥][A-Za-z0-9_一-龥]*)');
      IF m IS NULL THEN
        RAISE EXCEPTION '条件串中有不能识别的字符：%', c USING ERRCODE = '22023';
      END IF;
      tok := m[1];
      i := i + length(m[1]);
      kind := CASE WHEN upper(tok) IN ('AND', 'OR', 'NOT', 'LIKE', 'IN', 'IS', 'NULL') THEN upper(tok) ELSE 'word' END;
    END IF;

    IF state = 'operand' THEN
      IF kind = 'NOT' THEN
        out := out || 'NOT ';
      ELSIF kind = '(' THEN
        depth := depth + 1;
        out := out || '(';
      ELSIF kind = 'word' AND tok = ANY (columns) THEN
        out := out || 'q.' || quote_ident(tok);
        state := 'op';
      ELSE
        RAISE EXCEPTION '条件串中的“%”不是可用的列。', tok USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'op' THEN
      IF kind = 'cmp' THEN
        out := out || ' ' || tok || ' ';
        state := 'value';
      ELSIF kind = 'LIKE' THEN
        out := out || ' LIKE ';
        state := 'pattern';
      ELSIF kind = 'NOT' THEN
        state := 'notop';
      ELSIF kind = 'IN' THEN
        out := out || ' IN ';
        state := 'listopen';
      ELSIF kind = 'IS' THEN
        state := 'is';
      ELSE
        RAISE EXCEPTION '条件串中列的后面应是比较符号：%', tok USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'notop' THEN
      IF kind = 'LIKE' THEN
        out := out || ' NOT LIKE ';
        state := 'pattern';
      ELSIF kind = 'IN' THEN
        out := out || ' NOT IN ';
        state := 'listopen';
      ELSE
        RAISE EXCEPTION '条件串中 NOT 的后面应是 LIKE 或 IN。' USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'is' THEN
      IF kind = 'NOT' THEN
        out := out || ' IS NOT NULL';
        state := 'isnull';
      ELSIF kind = 'NULL' THEN
        out := out || ' IS NULL';
        state := 'after';
      ELSE
        RAISE EXCEPTION '条件串中 IS 的后面应是 NULL。' USING ERRCODE = '22023';
      END IF;
    ELSIF state = 'isnull' THEN
      IF kind <> 'NULL' THEN
        RAISE EXCEPTION '条件串中 IS NOT 的后面应是 NULL。' USING ERRCODE = '22023';
      END IF;
      state := 'after';
    ELSIF state IN ('value', 'pattern', 'listvalue') THEN
      IF kind <> 'value' OR (state = 'pattern' AND c <> '''') THEN
        RAISE EXCEPTION '条件串中比较的值应是带引号的文字或数：%', tok USING ERRCODE = '22023';
      END IF;
      out := out || quote_literal(tok);
      state := CASE WHEN state = 'listvalue' THEN 'listnext' ELSE 'after' END;
    ELSIF state = 'listopen' THEN
      IF kind <> '(' THEN
        RAISE EXCEPTION '条件串中 IN 的后面应是括号。' USING ERRCODE = '22023';
      END IF;
      out := out || '(';
      state := 'listvalue';
    ELSIF state = 'listnext' THEN
      IF kind = ',' THEN
        out := out || ', ';
        state := 'listvalue';
      ELSIF kind = ')' THEN
        out := out || ')';
        state := 'after';
      ELSE
        RAISE EXCEPTION '条件串中的值表应以括号结束。' USING ERRCODE = '22023';
      END IF;
    ELSE  -- after a complete comparison
      IF kind IN ('AND', 'OR') THEN
        out := out || ' ' || kind || ' ';
        state := 'operand';
      ELSIF kind = ')' AND depth > 0 THEN
        depth := depth - 1;
        out := out || ')';
      ELSE
        RAISE EXCEPTION '条件串中的“%”放错了位置。', tok USING ERRCODE = '22023';
      END IF;
    END IF;
  END LOOP;
  IF state <> 'after' OR depth <> 0 THEN
    RAISE EXCEPTION '条件串不完整。' USING ERRCODE = '22023';
  END IF;
  RETURN '(' || out || ')';
END
$$;

-- A category's 条件串 must be readable when the row is saved, whoever saves it.
CREATE FUNCTION public.zv_exam_category_check() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.条件串 IS NOT NULL AND btrim(NEW.条件串) <> '' THEN
    PERFORM public.zv_exam_filter_sql(NEW.条件串);
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER 考类表_条件串 BEFORE INSERT OR UPDATE OF 条件串 ON public.考类表
  FOR EACH ROW EXECUTE FUNCTION public.zv_exam_category_check();
