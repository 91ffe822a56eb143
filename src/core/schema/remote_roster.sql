-- The administrators' grids of the remote exam: exam categories (考类表) and examinees (考生表).
-- Loaded after remote_exam.sql, whose helpers it uses. pvn only executes these functions; each
-- is SECURITY DEFINER with the pinned search path, runs as one transaction and checks from the
-- token that its caller is an administrator the server holds (categories: the top one).
--
-- A grid edit reaches the server as (row key, column name, typed text): the column must be one
-- of the table's own columns that the grid may change, and the text is converted by the
-- column's own type through jsonb_populate_record, never pasted into SQL.

-- A question set is shown on one sheet of at most 120 questions: a category may not ask for more.
CREATE FUNCTION public.zv_exam_category_count_check() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  -- A stored -1 (or Null) means "not set" and draws nothing.
  IF greatest(NEW.知识题数, 0) + greatest(NEW.判断题数, 0) + greatest(NEW.单选题数, 0) + greatest(NEW.多选题数, 0)
     + greatest(NEW.填空题数, 0) + greatest(NEW.解答题数, 0) > 120 THEN
    RAISE EXCEPTION '各题型的题数合计不能超过 120 道。' USING ERRCODE = '22023';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER 考类表_题数 BEFORE INSERT OR UPDATE ON public.考类表
  FOR EACH ROW EXECUTE FUNCTION public.zv_exam_category_count_check();

-- Refuses a caller that is not the top administrator; answers the caller.
CREATE FUNCTION public.zv_exam_top_admin(p_token text) RETURNS public.用户表
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
BEGIN
  IF NOT public.zv_is_top_admin(u) THEN
    RAISE EXCEPTION '用户身份不允许执行此远程操作。' USING ERRCODE = '42501';
  END IF;
  RETURN u;
END
$$;

-- The typed text of a grid cell as a JSON value: an empty text is Null, so that a number or
-- date column can be cleared.
CREATE FUNCTION public.zv_grid_value(p_value text) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT CASE WHEN p_value IS NULL OR p_value = '' THEN 'null'::jsonb ELSE to_jsonb(p_value) END
$$;

-- Refuses a grid text over 'text_max_chars', and a number column's text that is no finite number.
CREATE FUNCTION public.zv_check_grid_value(p_table regclass, p_column text, p_value text) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM public.zv_check_texts(p_column, p_value);
  IF btrim(coalesce(p_value, '')) <> '' AND EXISTS (
      SELECT 1 FROM pg_catalog.pg_attribute a
      WHERE a.attrelid = p_table AND a.attname = p_column AND a.atttypid IN ('real'::regtype, 'double precision'::regtype, 'numeric'::regtype)) THEN
    PERFORM public.zv_check_finite(p_column, p_value::double precision);
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Exam categories

-- Every category row, ordered by name.
CREATE FUNCTION public.zv_exam_category_rows(p_token text) RETURNS SETOF public.考类表
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  RETURN QUERY SELECT * FROM public.考类表 c ORDER BY c.考类;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_rows(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_rows(text) TO pvn;

-- A new category with only its name and the day it was set.
CREATE FUNCTION public.zv_exam_category_add(p_token text, p_category text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表 := public.zv_exam_top_admin(p_token);
BEGIN
  IF coalesce(btrim(p_category), '') = '' THEN
    RAISE EXCEPTION '考类不能为空！' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM public.考类表 c WHERE c.考类 = p_category::citext) THEN
    RAISE EXCEPTION '该考类已经存在！' USING ERRCODE = '23505';
  END IF;
  INSERT INTO public.考类表 (考类, 设置日) VALUES (p_category, clock_timestamp()::timestamp(0));
  PERFORM public.zv_audit_write(u.用户号, '考类表', p_category, '考类', NULL, p_category);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_add(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_add(text, text) TO pvn;

-- One cell of a category: p_column names one of 考类表's columns, p_value is the typed text.
CREATE FUNCTION public.zv_exam_category_update(p_token text, p_category text, p_column text, p_value text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表 := public.zv_exam_top_admin(p_token);
  c public.考类表;
  old text;
BEGIN
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = p_category::citext FOR UPDATE NOWAIT;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  IF p_column IS NULL OR NOT to_jsonb(c) ? p_column THEN
    RAISE EXCEPTION '考类表中没有列 %。', p_column USING ERRCODE = '42703';
  END IF;
  IF p_column = '考类' AND coalesce(btrim(p_value), '') = '' THEN
    RAISE EXCEPTION '考类不能为空！' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_check_grid_value('public.考类表', p_column, p_value);
  old := to_jsonb(c) ->> p_column;
  c := jsonb_populate_record(c, jsonb_build_object(p_column, public.zv_grid_value(p_value)));
  UPDATE public.考类表 x SET 考类 = c.考类, 单位 = c.单位, 有效日 = c.有效日, 条件串 = c.条件串, 选择串 = c.选择串,
    排序串 = c.排序串, 设置日 = c.设置日, 现用否 = c.现用否, 说明 = c.说明, 总分钟数 = c.总分钟数,
    知识题分 = c.知识题分, 判断题分 = c.判断题分, 单选题分 = c.单选题分, 多选题分 = c.多选题分, 多选半分 = c.多选半分,
    填空题分 = c.填空题分, 解答题分 = c.解答题分, 总题数 = c.总题数, 知识题数 = c.知识题数, 判断题数 = c.判断题数,
    单选题数 = c.单选题数, 多选题数 = c.多选题数, 填空题数 = c.填空题数, 解答题数 = c.解答题数
  WHERE x.考类 = p_category::citext;
  PERFORM public.zv_audit_write(u.用户号, '考类表', p_category, p_column, old, to_jsonb(c) ->> p_column);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_update(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_update(text, text, text, text) TO pvn;

-- Deletes a category row; its examinees and their question sets stay. Answers the rows deleted.
CREATE FUNCTION public.zv_exam_category_delete(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表 := public.zv_exam_top_admin(p_token);
  n integer;
BEGIN
  DELETE FROM public.考类表 c WHERE c.考类 = p_category::citext;
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n > 0 THEN
    PERFORM public.zv_audit_write(u.用户号, '考类表', p_category, '考类', p_category, NULL);
  END IF;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_delete(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_delete(text, text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- Examinees

-- The examinee grid's rows: all examinees by category and id (p_category null), one category
-- by id, or one category by rank (p_by_rank: 考类排名, then fewer minutes used). 密码 is always
-- empty: stored passwords are hashes and never leave the server.
CREATE FUNCTION public.zv_exam_examinee_rows(p_token text, p_category text, p_by_rank boolean)
RETURNS TABLE (主键 integer, 考类 citext, 考试人 citext, 密码 text, 姓名 text, 部门 text, 电话 text,
               设置日 timestamp(0), 考试日 timestamp(0), 有效日 timestamp(0), 考毕否 boolean, 百分分 real, 总题分 real,
               考试分钟 integer, 已用分钟 integer, 考类排名 integer, 总题数 integer, 总对数 integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  IF p_category IS NULL THEN
    RETURN QUERY SELECT k.主键, k.考类, k.考试人, ''::text, k.姓名, k.部门, k.电话, k.设置日, k.考试日, k.有效日, k.考毕否,
      k.百分分, k.总题分, k.考试分钟, k.已用分钟, k.考类排名, k.总题数, k.总对数
      FROM public.考生表 k ORDER BY k.考类, k.考试人;
  ELSIF coalesce(p_by_rank, false) THEN
    RETURN QUERY SELECT k.主键, k.考类, k.考试人, ''::text, k.姓名, k.部门, k.电话, k.设置日, k.考试日, k.有效日, k.考毕否,
      k.百分分, k.总题分, k.考试分钟, k.已用分钟, k.考类排名, k.总题数, k.总对数
      FROM public.考生表 k WHERE k.考类 = p_category::citext ORDER BY k.考类排名, k.已用分钟, k.考试人;
  ELSE
    RETURN QUERY SELECT k.主键, k.考类, k.考试人, ''::text, k.姓名, k.部门, k.电话, k.设置日, k.考试日, k.有效日, k.考毕否,
      k.百分分, k.总题分, k.考试分钟, k.已用分钟, k.考类排名, k.总题数, k.总对数
      FROM public.考生表 k WHERE k.考类 = p_category::citext ORDER BY k.考试人;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_rows(text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_rows(text, text, boolean) TO pvn;

-- A new examinee of a category with the defaults of a new row: no password given out yet,
-- offered at sign-in for twenty days (server clock). Answers 1 when added, 0 when the
-- category already holds that id.
CREATE FUNCTION public.zv_exam_examinee_add(p_token text, p_category text, p_examinee text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  IF coalesce(btrim(p_category), '') = '' THEN
    RAISE EXCEPTION '考类不能为空！' USING ERRCODE = '22023';
  END IF;
  IF coalesce(btrim(p_examinee), '') = '' THEN
    RAISE EXCEPTION '考生不能为空！' USING ERRCODE = '22023';
  END IF;
  INSERT INTO public.考生表 (考类, 考试人, 密码, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 登录次数,
                             已用分钟, 总对数, 考试分钟, 考类排名, 总题数)
  VALUES (p_category, p_examinee, NULL, '', '', '', clock_timestamp()::timestamp(0), '2000-01-01',
          (clock_timestamp() + interval '20 days')::timestamp(0), false, 0, 0, 0, 0, 0, 90, 990000, 70)
  ON CONFLICT (考类, 考试人) DO NOTHING;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_add(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_add(text, text, text) TO pvn;

-- One cell of an examinee row (by 主键). The key, the password hash and the exam clock are
-- not the grid's to change.
CREATE FUNCTION public.zv_exam_examinee_update(p_token text, p_key integer, p_column text, p_value text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表 := public.zv_exam_admin(p_token);
  k public.考生表;
  old text;
BEGIN
  SELECT * INTO k FROM public.考生表 x WHERE x.主键 = p_key FOR UPDATE NOWAIT;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  IF p_column IS NULL OR NOT to_jsonb(k) ? p_column OR p_column IN ('主键', '密码', '计时起点') THEN
    RAISE EXCEPTION '考生表的列 % 不能在此修改。', p_column USING ERRCODE = '42501';
  END IF;
  IF p_column IN ('考类', '考试人') AND coalesce(btrim(p_value), '') = '' THEN
    RAISE EXCEPTION '%不能为空！', p_column USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_check_grid_value('public.考生表', p_column, p_value);
  old := to_jsonb(k) ->> p_column;
  k := jsonb_populate_record(k, jsonb_build_object(p_column, public.zv_grid_value(p_value)));
  UPDATE public.考生表 x SET 考类 = k.考类, 考试人 = k.考试人, 姓名 = k.姓名, 部门 = k.部门, 电话 = k.电话,
    设置日 = k.设置日, 考试日 = k.考试日, 有效日 = k.有效日, 考毕否 = k.考毕否, 百分分 = k.百分分, 总题分 = k.总题分,
    登录次数 = k.登录次数, 考试分钟 = k.考试分钟, 已用分钟 = k.已用分钟, 考类排名 = k.考类排名,
    知识题数 = k.知识题数, 知识对数 = k.知识对数, 判断题数 = k.判断题数, 判断对数 = k.判断对数,
    单选题数 = k.单选题数, 单选对数 = k.单选对数, 多选题数 = k.多选题数, 多选对数 = k.多选对数,
    填空题数 = k.填空题数, 填空对数 = k.填空对数, 解答题数 = k.解答题数, 解答对数 = k.解答对数,
    总题数 = k.总题数, 总对数 = k.总对数
  WHERE x.主键 = p_key;
  PERFORM public.zv_audit_write(u.用户号, '考生表', p_key::text, p_column, old, to_jsonb(k) ->> p_column);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_update(text, integer, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_update(text, integer, text, text) TO pvn;

-- Deletes an examinee of a category with the question set, in this one transaction (the
-- exam sessions go with the row). Answers the questions deleted; refused when there is no
-- such examinee.
CREATE FUNCTION public.zv_exam_examinee_delete(p_token text, p_examinee text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表 := public.zv_exam_admin(p_token);
  n integer;
BEGIN
  DELETE FROM public.考题库 t WHERE t.考试人 = p_examinee::citext AND t.考类 = p_category::citext;
  GET DIAGNOSTICS n = ROW_COUNT;
  DELETE FROM public.考生表 k WHERE k.考试人 = p_examinee::citext AND k.考类 = p_category::citext;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_audit_write(u.用户号, '考生表', p_category || '/' || p_examinee, '考试人', p_examinee, NULL);
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_delete(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_delete(text, text, text) TO pvn;

-- Deletes every question set of a category and starts its examinees' rows afresh (dates
-- 2010-01-01, nothing counted, rank 990000); passwords, identities and 总题数 stay. One
-- transaction: both or neither. Answers the questions deleted.
CREATE FUNCTION public.zv_exam_category_clear_sets(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  DELETE FROM public.考题库 t WHERE t.考类 = p_category::citext;
  GET DIAGNOSTICS n = ROW_COUNT;
  UPDATE public.考生表 k SET 设置日 = '2010-01-01', 考试日 = '2010-01-01', 有效日 = '2010-01-01', 考毕否 = false,
    百分分 = 0, 总题分 = 0, 登录次数 = 0, 考试分钟 = 0, 已用分钟 = 0, 考类排名 = 990000, 总对数 = 0,
    知识题数 = 0, 知识对数 = 0, 判断题数 = 0, 判断对数 = 0, 单选题数 = 0, 单选对数 = 0, 多选题数 = 0, 多选对数 = 0,
    填空题数 = 0, 填空对数 = 0, 解答题数 = 0, 解答对数 = 0, 计时起点 = NULL
  WHERE k.考类 = p_category::citext;
  DELETE FROM public.zv_exam_session s USING public.考生表 k WHERE s.考生主键 = k.主键 AND k.考类 = p_category::citext;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_clear_sets(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_clear_sets(text, text) TO pvn;
